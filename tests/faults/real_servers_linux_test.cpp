// The built helper against real servers from Debian on loopback: nginx as a TLS reverse proxy
// with HTTP/2 in front of the dev server, and tinyproxy as a forward proxy. What "Synced"
// means, what a failure on the way says, and where trust comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/real_servers.h"
#include "tests/support/scripted_server.h"
#include "tests/support/sync_sandbox.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_server.h"
#include "tools/sample_db/sample_db.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using Environment = std::map<std::string, std::string>;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// `text` compressed by gzip(1).
std::string gzipped(const std::string& text) {
  test::TempDir dir;
  test::writeFile(dir / "plain", text);
  std::string out;
  if (FILE* pipe = ::popen(("gzip -c " + (dir / "plain").string()).c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The dev server on a free port of 127.0.0.1. It ends with this object, or with the test
// process (the kernel's parent-death signal).
class DevServer {
 public:
  DevServer()
      : process_({INGEST_DEV_SERVER_BINARY, "--port", "0", "--token", test::kSandboxToken}) {
    const auto line = process_.readLine(10s);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line && line->rfind(prefix, 0) == 0) port_ = std::stoi(line->substr(prefix.size()));
  }
  int port() const { return port_; }
  std::string upstream() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  test::BackgroundProcess process_;
  int port_ = 0;
};

class RealServers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"nginx", "tinyproxy"}) {
      const std::string missing = test::programMissing(program);
      if (missing.empty()) continue;
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    sample::SampleOptions options;
    options.now = static_cast<double>(std::time(nullptr));
    options.timezoneId = "Europe/Berlin";
    sample::writeSampleDatabase(options, dbPath());
  }

  std::string dbPath() const { return (sandbox_.home / "sample.sqlite").string(); }

  // One --sync-once run against `apiUrl`, with `extra` added to the environment.
  test::ProcessResult syncOnce(const std::string& apiUrl, const Environment& extra = {}) {
    sandbox_.configure(apiUrl);
    Environment environment = {{"HOME", sandbox_.home.path().string()},
                               {"VANTOREL_LOCAL_DB_PATH", dbPath()},
                               {"TZ", "Europe/Berlin"}};
    for (const auto& [name, value] : extra) environment[name] = value;
    before_ = test::readFile(sandbox_.configFile());
    return test::runProcess({test::helperBinary(), "--sync-once"}, environment, 40s);
  }

  // A failed run: exit 1, nothing on standard output, and the configuration as it was.
  void expectFailure(const test::ProcessResult& result, const std::string& message) {
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(contains(result.err, "Sync failed: " + message)) << result.err;
    EXPECT_EQ(test::readFile(sandbox_.configFile()), before_) << "lastSync changed";
    EXPECT_FALSE(contains(result.err, test::kSandboxToken)) << result.err;
  }

  // A successful run: its counts, which lastSync records too.
  void expectSynced(const test::ProcessResult& result, const std::string& line) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, line + "\n");
    const auto config = readConfig(sandbox_.configFile());
    ASSERT_TRUE(config && config->contains("lastSync"));
  }

  test::SyncSandbox sandbox_;
  std::string before_;
};

// The whole sample through nginx (HTTP/2, gzip) to the dev server: fourteen days, and the
// nights and workouts of the sample, counted from the decoded answer.
TEST_F(RealServers, ASyncThroughNginxWithHttp2AndGzipReportsWhatTheServiceStored) {
  DevServer dev;
  ASSERT_NE(dev.port(), 0);
  test::NginxServer nginx("    location / { proxy_pass " + dev.upstream() +
                          "; gzip on; gzip_types application/json; gzip_min_length 0;"
                          " gzip_proxied any; }");
  ASSERT_TRUE(nginx.ready()) << nginx.log();
  const auto result =
      syncOnce(nginx.baseUrl(), {{"SSL_CERT_FILE", test::certificateChain().rootFile}});
  std::smatch counts;
  ASSERT_TRUE(std::regex_match(result.out, counts,
                               std::regex("Synced: daily (\\d+), sleep (\\d+), workouts (\\d+)\n")))
      << result.out << result.err;
  EXPECT_EQ(counts[1], "14");
  EXPECT_NE(counts[2], "0");
  EXPECT_NE(counts[3], "0");
  const std::string log = nginx.accessLog();
  EXPECT_TRUE(contains(log, "POST /api/ingest HTTP/2.0\" 200")) << log;
  EXPECT_TRUE(contains(log, "encoding=")) << log;
  EXPECT_FALSE(contains(log, "encoding=-")) << "the answer was not compressed: " << log;
}

// What answers a 2xx is success only when it reads as the service's answer; error pages and
// redirects read as a person would read them.
TEST_F(RealServers, AnswersThatAreNotTheServicesAreNamedAndRecordNothing) {
  const std::string welcome = test::readFile("/usr/share/nginx/html/index.html");
  test::TempDir root;
  test::writeFile(
      root / "welcome/api/ingest",
      welcome.empty() ? "<html><head><title>Welcome to nginx!</title></head></html>" : welcome);
  test::NginxServer nginx(
      "    root " + root.path().string() +
          ";\n    default_type text/html;\n"
          "    location /welcome/ { error_page 405 =200 $uri; }\n"
          "    location /portal/ { return 200 '<!DOCTYPE html>\\n<html><head>\\n<title>Sign in to "
          "Harbour Hotel Wi-Fi</title></head><body><form>Room number</form></body></html>'; }\n"
          "    location /own/ { return 200; }\n"
          "    location /nothing/ { return 204; }\n"
          "    location /null/ { default_type application/json; return 200 'null'; }\n"
          "    location /bad/ { return 502; }\n"
          "    location /down/ { return 503 '<!DOCTYPE html>\\n<html>\\n<head>\\n<title>Down for "
          "maintenance</title>\\n<style>body { font: 14px sans-serif; "
          "}</style>\\n</head>\\n<body>\\n"
          "<div class=\"banner\">\\n\\t<h1>Down for maintenance</h1>\\n\\t<p>Our engineers are "
          "upgrading the ingest service so that your summaries arrive faster and safer than ever "
          "before.</p>\\n\\t<p>We&#39;ll be back at 14:00 UTC.</p>\\n</div>\\n</body>\\n</html>'; "
          "}\n"
          "    location /moved/ { return 301 https://ingest.example/v2/api/ingest?from=old; }\n",
      // nginx answers these before it reads the upload; over HTTP/2 it then resets the
      // stream, which libcurl 7.88 may report as a framing error in place of a 2xx answer.
      /*http2=*/false);
  ASSERT_TRUE(nginx.ready()) << nginx.log();
  const Environment trust = {{"SSL_CERT_FILE", test::certificateChain().rootFile}};
  const std::string host = "The answer from 127.0.0.1 was not the service's: ";
  const struct {
    const char* path;
    std::string message;  // empty: a success with zero counts
  } cases[] = {
      {"/welcome",
       host + "an HTML page titled \u201CWelcome to nginx!\u201D. Nothing was recorded"},
      {"/portal", host + "an HTML page titled \u201CSign in to Harbour Hotel Wi-Fi\u201D."},
      {"/own", ""},
      {"/nothing", ""},
      {"/null", ""},
      {"/bad", "Server returned HTTP 502. 502 Bad Gateway nginx/1.22.1\n"},
      {"/down",
       "Server returned HTTP 503. Down for maintenance Our engineers are upgrading the ingest "
       "service so that your summaries arrive faster and safer than ever before. We'll be back "
       "at 14:00 UTC.\n"},
      {"/moved",
       "Server returned HTTP 301. It points to https://ingest.example/v2/api/ingest instead. If "
       "the service has moved there, update apiUrl to its new address.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto result = syncOnce(nginx.baseUrl() + c.path, trust);
    if (c.message.empty()) {
      expectSynced(result, "Synced: daily 0, sleep 0, workouts 0");
    } else {
      expectFailure(result, c.message);
    }
  }
}

// Answers that only a scripted peer gives: compressed without being asked, and cut short.
TEST_F(RealServers, CompressedAndCutAnswersAreReadForWhatTheyAre) {
  const std::string counts = R"({"inserted":{"daily":14,"sleep":14,"workouts":6}})";
  const std::string packed = gzipped(counts);
  ASSERT_FALSE(packed.empty());
  const struct {
    const char* name;
    std::string answer;
    std::string message;  // empty: the counts above
  } cases[] = {
      {"gzip without Accept-Encoding",
       test::responseHead(200, packed.size(), "Content-Encoding: gzip\r\n") + packed, ""},
      {"HTTP/1.0 until close, cut halfway", "HTTP/1.0 200 OK\r\n\r\n" + counts.substr(0, 22),
       "The answer from 127.0.0.1 was not the service's: a text that begins "
       "\u201C{\"inserted\":{\"daily\":1\u201D."},
      {"Content-Length, cut halfway", test::responseHead(200, counts.size()) + counts.substr(0, 22),
       "transfer closed with 27 bytes remaining to read\n"},
      {"gzip cut halfway",
       test::responseHead(200, packed.size(), "Content-Encoding: gzip\r\n") +
           packed.substr(0, packed.size() / 2),
       "transfer closed with "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedServer server([&](test::ScriptedConnection& connection) {
      if (connection.readRequest()) connection.send(c.answer);
    });
    const auto result = syncOnce(server.baseUrl());
    if (c.message.empty()) {
      expectSynced(result, "Synced: daily 14, sleep 14, workouts 6");
    } else {
      expectFailure(result, c.message);
    }
  }
}

// Trust as the curl tool takes it from the environment: CURL_CA_BUNDLE alone, else
// SSL_CERT_FILE and SSL_CERT_DIR; without them, the system's store, which lacks the test root.
TEST_F(RealServers, TrustComesFromTheEnvironmentAsCurlReadsIt) {
  test::NginxServer nginx(
      "    location / { default_type application/json; return 200 "
      "'{\"inserted\":{\"daily\":3}}'; }");
  ASSERT_TRUE(nginx.ready()) << nginx.log();
  const auto& chain = test::certificateChain();
  const std::string otherCa = test::testCertificates().caFile;
  const std::string unknownIssuer =
      "SSL certificate problem: unable to get local issuer certificate";
  const struct {
    const char* name;
    Environment environment;
    std::string message;  // empty: success
  } cases[] = {
      {"SSL_CERT_FILE", {{"SSL_CERT_FILE", chain.rootFile}}, ""},
      {"CURL_CA_BUNDLE", {{"CURL_CA_BUNDLE", chain.rootFile}}, ""},
      {"SSL_CERT_DIR", {{"SSL_CERT_DIR", chain.rootDir}}, ""},
      {"none", {}, unknownIssuer + "\n"},
      {"empty values count as unset",
       {{"SSL_CERT_FILE", ""}, {"CURL_CA_BUNDLE", ""}},
       unknownIssuer + "\n"},
      {"CURL_CA_BUNDLE comes first",
       {{"CURL_CA_BUNDLE", otherCa}, {"SSL_CERT_FILE", chain.rootFile}},
       unknownIssuer + ". The trusted certificates come from CURL_CA_BUNDLE (" + otherCa + ").\n"},
      {"a bundle that is not there",
       {{"SSL_CERT_FILE", "/nonexistent/ca.pem"}},
       "error setting certificate file: /nonexistent/ca.pem. The trusted certificates come from "
       "SSL_CERT_FILE (/nonexistent/ca.pem).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = syncOnce(nginx.baseUrl(), c.environment);
    if (c.message.empty()) {
      expectSynced(result, "Synced: daily 3, sleep 0, workouts 0");
    } else {
      expectFailure(result, c.message);
    }
  }
}

// Proxies need a host that is not this machine by its spelling. kProxiedHost is one, given
// 127.0.0.1 by a hosts file of this test's own, in a mount namespace whose resolver has no
// name server: no name is ever looked up by DNS, by the helper or by the proxy.
class ThroughAProxy : public RealServers {
 protected:
  void SetUp() override {
    const std::string whyNot = test::enterPrivateMountNamespace();
    if (!whyNot.empty()) GTEST_SKIP() << "needs a private mount namespace: " << whyNot;
    test::writeFile(etc_ / "hosts",
                    "127.0.0.1 localhost\n127.0.0.1 " + std::string(test::kProxiedHost) + "\n");
    test::writeFile(etc_ / "nsswitch.conf", "hosts: files\n");
    test::writeFile(etc_ / "resolv.conf", "nameserver 127.0.0.9\noptions timeout:1 attempts:1\n");
    for (const char* name : kBound) {
      ASSERT_EQ(test::bindOver(etc_ / name, std::filesystem::path("/etc") / name), "") << name;
    }
    RealServers::SetUp();
  }
  // The next test of this process makes its own namespace from this one's mounts.
  void TearDown() override {
    for (const char* name : kBound) test::unmount(std::filesystem::path("/etc") / name);
  }

  static constexpr const char* kBound[] = {"hosts", "nsswitch.conf", "resolv.conf"};

  test::TempDir etc_;
};

TEST_F(ThroughAProxy, FailuresOnTheWaySayProxyAndNameIt) {
  test::NginxServer nginx(
      "    location / { default_type application/json; return 200 "
      "'{\"inserted\":{\"daily\":2,\"sleep\":1}}'; }");
  ASSERT_TRUE(nginx.ready()) << nginx.log();
  test::TinyProxy open;
  test::TinyProxy portsLimited("ConnectPort 443");
  test::TinyProxy withLogin("BasicAuth vantorel s3cret-proxy-pass");
  // A TLS greeting holds no line break: tinyproxy waits for the request line until its
  // time-out, then closes.
  test::TinyProxy impatient("Timeout 2");
  for (const auto* proxy : {&open, &portsLimited, &withLogin, &impatient}) {
    ASSERT_TRUE(proxy->ready()) << proxy->log();
  }
  const std::string apiUrl =
      "https://" + std::string(test::kProxiedHost) + ":" + std::to_string(nginx.port());
  const std::string target = std::string(test::kProxiedHost) + ":" + std::to_string(nginx.port());
  const int down = test::unusedPort();
  const std::string downAddress = "127.0.0.1:" + std::to_string(down);
  const auto at = [](const test::TinyProxy& p) { return "127.0.0.1:" + std::to_string(p.port()); };
  const auto withCredentials = [&](const std::string& login) {
    return "http://" + login + "@" + at(withLogin);
  };
  const std::string root = test::certificateChain().rootFile;
  const struct {
    const char* name;
    Environment environment;
    std::string message;  // empty: success through the proxy
  } cases[] = {
      {"an open proxy", {{"HTTPS_PROXY", open.url()}}, ""},
      {"its lower-case name", {{"https_proxy", open.url()}}, ""},
      {"all_proxy", {{"all_proxy", open.url()}}, ""},
      {"the login it wants", {{"HTTPS_PROXY", withCredentials("vantorel:s3cret-proxy-pass")}}, ""},
      {"down",
       {{"HTTPS_PROXY", "http://" + downAddress}},
       "Could not connect to the proxy at " + downAddress +
           ", set in the environment variable HTTPS_PROXY: nothing answers there."},
      {"CONNECT refused",
       {{"HTTPS_PROXY", portsLimited.url()}},
       "The proxy refused to connect to " + target + ": HTTP 403 from the proxy at " +
           at(portsLimited) + ", set in the environment variable HTTPS_PROXY."},
      {"login wanted",
       {{"https_proxy", withLogin.url()}},
       "The proxy wants a user name and password: HTTP 407 from the proxy at " + at(withLogin) +
           ", set in the environment variable https_proxy."},
      // tinyproxy answers a wrong login with 401, not 407.
      {"login refused",
       {{"HTTPS_PROXY", withCredentials("vantorel:wrong-pass-4f2a")}},
       "The proxy refused its user name and password: HTTP 401 from the proxy at " + at(withLogin) +
           ", set in the environment variable HTTPS_PROXY."},
      {"https:// for a plain proxy",
       {{"HTTPS_PROXY", "https://" + at(impatient)}},
       "Could not speak TLS with the proxy at " + at(impatient) +
           ", set in the environment variable HTTPS_PROXY as https://: "},
      // A certificate refused inside the tunnel: the proxy named, then where trust came from.
      {"a tunnel to an untrusted server",
       {{"HTTPS_PROXY", open.url()}, {"SSL_CERT_FILE", test::testCertificates().caFile}},
       "SSL certificate problem: unable to get local issuer certificate, on the way through the "
       "proxy at " +
           at(open) +
           ", set in the environment variable HTTPS_PROXY. The trusted "
           "certificates come from SSL_CERT_FILE (" +
           test::testCertificates().caFile + ").\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Environment environment = c.environment;
    environment.emplace("SSL_CERT_FILE", root);
    const auto result = syncOnce(apiUrl, environment);
    if (c.message.empty()) {
      expectSynced(result, "Synced: daily 2, sleep 1, workouts 0");
    } else {
      expectFailure(result, c.message);
      for (const char* secret : {"s3cret", "wrong-pass"}) {
        EXPECT_FALSE(contains(result.err, secret)) << "a proxy password shown: " << result.err;
      }
    }
  }
  EXPECT_TRUE(contains(open.requestLog(), "CONNECT " + target)) << open.requestLog();
  const std::string uploads = nginx.accessLog();
  EXPECT_EQ(std::count(uploads.begin(), uploads.end(), '\n'), 4)
      << "one upload per success: " << uploads;
  for (const auto* proxy : {&open, &portsLimited, &withLogin, &impatient}) {
    EXPECT_FALSE(contains(proxy->requestLog(), test::kSandboxToken)) << proxy->requestLog();
  }
}

// A host listed in NO_PROXY, and every spelling of this machine, go straight to nginx: the
// proxy never sees a request.
TEST_F(ThroughAProxy, ExceptionsAndLoopbackHoweverSpelledGoDirect) {
  test::NginxServer nginx(
      "    location / { default_type application/json; return 200 "
      "'{\"inserted\":{\"daily\":1}}'; }");
  ASSERT_TRUE(nginx.ready()) << nginx.log();
  test::TinyProxy proxy;
  ASSERT_TRUE(proxy.ready()) << proxy.log();
  const std::string port = std::to_string(nginx.port());
  const struct {
    std::string apiUrl;
    Environment environment;
    std::string message;  // empty: success
  } cases[] = {
      {"https://" + std::string(test::kProxiedHost) + ":" + port,
       {{"NO_PROXY", "vantorel.test"}},
       ""},
      {"https://" + std::string(test::kProxiedHost) + ":" + port,
       {{"no_proxy", "example.org, .VANTOREL.test"}},
       ""},
      {"https://localhost:" + port, {}, ""},
      {"https://127.0.0.1:" + port, {}, ""},
      {"https://LOCALHOST:" + port, {}, ""},
      {"https://LocalHost.:" + port, {}, ""},
      {"https://[::ffff:127.0.0.1]:" + port, {}, ""},
      {"https://127.1:" + port, {}, "The API URL's host or port is not written in its plain form."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apiUrl);
    Environment environment = c.environment;
    environment["HTTPS_PROXY"] = proxy.url();
    environment["SSL_CERT_FILE"] = test::certificateChain().rootFile;
    const auto result = syncOnce(c.apiUrl, environment);
    if (c.message.empty()) {
      expectSynced(result, "Synced: daily 1, sleep 0, workouts 0");
    } else {
      expectFailure(result, c.message);
    }
  }
  // tinyproxy logs each request line as "Request (file descriptor N): CONNECT host:port …".
  EXPECT_FALSE(contains(proxy.requestLog(), "): CONNECT ")) << proxy.requestLog();
}

}  // namespace
}  // namespace vantorel
