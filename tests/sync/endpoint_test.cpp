// The endpoint check on the text as typed: what is refused, with which message, and that
// what is accepted is contacted at exactly the host written, never through a proxy for
// loopback.
#include "sync/endpoint.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "base/sync_error.h"
#include "tests/support/scripted_server.h"
#include "tests/support/sync_sandbox.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

const std::string kHttps = "The API URL must use HTTPS (or localhost).";
const std::string kNoHost = "The API URL has no host.";
const std::string kUserInfo = "The API URL must not contain a user name or password.";
const std::string kRewritten = "The API URL's host or port is not written in its plain form.";
// libcurl's own text for a URL that its parser refuses.
const std::string kCurlRefuses = "URL using bad/illegal format or missing URL";

// The host libcurl would contact for `url`, by its own parser.
std::string curlHost(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return "(unparsed)";
  }
  std::string out(host);
  curl_free(host);
  return out;
}

// What checkEndpoint makes of a text: the message it throws, the reason it cannot be
// used, or the URL that libcurl is given (with "loopback" when no proxy may be used).
std::string verdict(const std::string& text) {
  try {
    const Endpoint endpoint = checkEndpoint(text);
    if (endpoint.unusable) return "unusable: " + *endpoint.unusable;
    EXPECT_EQ(curlHost(endpoint.url), endpoint.host) << text;
    return endpoint.url + (endpoint.loopback ? " loopback" : "");
  } catch (const SyncError& error) {
    return error.message();
  }
}

TEST(Endpoint, TypedTextsAndWhatBecomesOfThem) {
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      // Accepted, and contacted at the host exactly as written.
      {"https://api.example/api/ingest", "https://api.example/api/ingest"},
      {"https://10.0.0.1:8443/api/ingest", "https://10.0.0.1:8443/api/ingest"},
      {"https://API.Example/api/ingest", "https://API.Example/api/ingest"},
      {"https://api.example./api/ingest", "https://api.example./api/ingest"},  // same name
      {"https://api.example?x/api/ingest", "https://api.example/?x/api/ingest"},
      {"https://api.example/v1/../api/ingest", "https://api.example/api/ingest"},
      {"http://localhost/api/ingest", "http://localhost/api/ingest loopback"},
      {"http://localhost:8080/api/ingest", "http://localhost:8080/api/ingest loopback"},
      {"http://localhost:/api/ingest", "http://localhost/api/ingest loopback"},
      {"http://127.0.0.1:9/api/ingest", "http://127.0.0.1:9/api/ingest loopback"},
      {"https://127.0.0.5/api/ingest", "https://127.0.0.5/api/ingest loopback"},
      {"https://[::1]:8443/api/ingest", "https://[::1]:8443/api/ingest loopback"},
      // Every spelling of this machine bypasses a proxy; plain http stays for the two above.
      {"https://LOCALHOST:8441/api/ingest", "https://LOCALHOST:8441/api/ingest loopback"},
      {"https://localhost.:8441/api/ingest", "https://localhost.:8441/api/ingest loopback"},
      {"https://[::ffff:127.0.0.1]:8441/api/ingest",
       "https://[::ffff:127.0.0.1]:8441/api/ingest loopback"},
      // The host test passes; libcurl lowercases the scheme and refuses ftp itself.
      {"HTTP://localhost:9/api/ingest", "http://localhost:9/api/ingest loopback"},
      {"ftp://localhost/api/ingest", "ftp://localhost/api/ingest loopback"},
      // The comparisons are exact, on the text as written.
      {"http://api.example/api/ingest", kHttps},
      {"HTTPS://api.example/api/ingest", kHttps},
      {"http://LOCALHOST/api/ingest", kHttps},
      {"http://localhost./api/ingest", kHttps},
      {"http://localhostx/api/ingest", kHttps},
      {"http://localhost.evil.example/api/ingest", kHttps},
      {"http://127.0.0.1.evil.example/api/ingest", kHttps},
      {"http://evil.example/localhost/api/ingest", kHttps},
      {"http://127.0.0.2/api/ingest", kHttps},
      {"http://[::1]/api/ingest", kHttps},
      {"http://localhost@evil.example/api/ingest", kHttps},  // the host is evil.example
      // Spellings that libcurl would turn into 127.0.0.1 or localhost.
      {"http://127.1/api/ingest", kHttps},
      {"http://2130706433/api/ingest", kHttps},
      {"http://0x7f000001/api/ingest", kHttps},
      {"http://0177.0.0.1/api/ingest", kHttps},
      {"http://127.000.000.001/api/ingest", kHttps},
      {"http://%31%32%37.0.0.1/api/ingest", kHttps},
      {"http://%6Cocalhost/api/ingest", kHttps},
      // No host: libcurl would read "127.0.0.1" or "api" out of the path.
      {"http:/127.0.0.1:9/api/ingest", kHttps},
      {"http:127.0.0.1:9/api/ingest", kHttps},
      {"http:///127.0.0.1:9/api/ingest", kHttps},
      {"localhost:8080/api/ingest", kHttps},
      {"/api/ingest", kHttps},
      {"api.example/api/ingest", kHttps},
      // Not a URL at all.
      {"https://exa mple/api/ingest", kHttps},
      {"https://bücher.example/api/ingest", kHttps},  // not encoded
      {"https://api.example\\@evil.example/api/ingest", kHttps},
      {"https://api.example/%zz/api/ingest", kHttps},
      {"https://a@b@api.example/api/ingest", kHttps},
      {"http://localhost:%38%30/api/ingest", kHttps},
      {"https://[::1%25lo]/api/ingest", kHttps},
      // Past the check, but never contacted.
      {"https:/api/ingest", "unusable: " + kNoHost},
      {"https:api/ingest", "unusable: " + kNoHost},
      {"https:///v1/api/ingest", "unusable: " + kNoHost},
      {"https://user@api.example/api/ingest", "unusable: " + kUserInfo},
      {"https://localhost@evil.example/api/ingest", "unusable: " + kUserInfo},
      {"http://user:secret@localhost:9/api/ingest", "unusable: " + kUserInfo},
      {"https://127.1/api/ingest", "unusable: " + kRewritten},
      {"https://1.2.3/api/ingest", "unusable: " + kRewritten},
      {"https://%61pi.example/api/ingest", "unusable: " + kRewritten},
      {"https://[0:0::1]/api/ingest", "unusable: " + kRewritten},
      {"http://localhost:08080/api/ingest", "unusable: " + kRewritten},
      {"http://localhost:99999/api/ingest", "unusable: " + kCurlRefuses},
      {"https://ex!ample/api/ingest", "unusable: " + kCurlRefuses},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verdict(c.text), c.expected) << c.text;
  }
}

constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
constexpr const char* kExceptionVariables[] = {"no_proxy", "NO_PROXY"};

// Every proxy variable that libcurl reads points at `proxyUrl`, and no exception is set,
// until destroyed.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::string& proxyUrl) {
    for (const char* name : kProxyVariables) {
      save(name);
      ::setenv(name, proxyUrl.c_str(), 1);
    }
    for (const char* name : kExceptionVariables) {
      save(name);
      ::unsetenv(name);
    }
  }
  ~ProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  void save(const char* name) {
    const char* value = std::getenv(name);
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string replaced(std::string text, const std::string& mark, const std::string& by) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
    text.replace(at, mark.size(), by);
  }
  return text;
}

// Whole runs with every proxy variable pointing at a loopback listener, which must never
// be contacted: refused endpoints contact nothing, and loopback ones go direct. Endpoints
// that would be contacted at another host ("https://api") are not run here, since that
// would reach the listener or the resolver; the table above covers them.
TEST(Endpoint, TypedApiUrlsInWholeRunsWithEveryProxySet) {
  test::ScriptedServer proxy([](test::ScriptedConnection&) {});
  const ProxyEnvironment environment(proxy.baseUrl());
  const auto& certs = test::testCertificates();
  test::IngestTestServer plain;
  test::IngestTestServer tls(test::TlsFiles{certs.certFile, certs.keyFile});
  const std::string ok = "(succeeded)";
  const struct {
    const char* apiUrl;  // {p}: the plain server's port, {t}: the TLS server's
    std::string expected;
  } cases[] = {
      {"http://127.0.0.1:{p}", ok},
      {"http://localhost:{p}/", ok},
      {"HTTP://127.0.0.1:{p}", ok},
      {"https://127.0.0.1:{t}", ok},
      {"https://localhost:{t}", ok},
      {"https://LOCALHOST:{t}", ok},
      {"https://LocalHost.:{t}", ok},
      {"https://", kNoHost},
      {"https:", kNoHost},
      {"https:///v1", kNoHost},
      {"https:/api", kNoHost},
      {"", kHttps},
      {"http:/127.0.0.1:{p}", kHttps},
      {"http:127.0.0.1:{p}", kHttps},
      {"http://127.1:{p}", kHttps},
      {"http://2130706433:{p}", kHttps},
      {"http://0x7f000001:{p}", kHttps},
      {"http://0177.0.0.1:{p}", kHttps},
      {"http://127.000.000.001:{p}", kHttps},
      {"http://%31%32%37.0.0.1:{p}", kHttps},
      {"http://LOCALHOST:{p}", kHttps},
      {"http://localhost.:{p}", kHttps},
      {"http://127.0.0.1:{p}@127.0.0.2", kHttps},
      {"https://127.1:{t}", kRewritten},
      {"https://%31%32%37.0.0.1:{t}", kRewritten},
      {"http://127.0.0.1:0{p}", kRewritten},
      {"http://user@127.0.0.1:{p}", kUserInfo},
      {"http://127.0.0.1:99999", kCurlRefuses},
      {"ftp://127.0.0.1:{p}", "Protocol \"ftp\" not supported or disabled in libcurl"},
  };
  test::SyncSandbox sandbox;
  SyncSettings settings = sandbox.settings();
  settings.http.caFile = certs.caFile;
  settings.http.waitLimit = std::chrono::seconds(10);
  std::size_t successes = 0;
  for (const auto& c : cases) {
    const std::string apiUrl = replaced(replaced(c.apiUrl, "{p}", std::to_string(plain.port())),
                                        "{t}", std::to_string(tls.port()));
    sandbox.configure(apiUrl);
    EXPECT_EQ(test::SyncSandbox::failure(settings), c.expected) << apiUrl;
    if (c.expected == ok) ++successes;
  }
  EXPECT_EQ(plain.requests().size() + tls.requests().size(), successes);
  EXPECT_EQ(proxy.connections(), 0);
}

}  // namespace
}  // namespace vantorel
