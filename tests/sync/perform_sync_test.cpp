// performSync against real loopback servers (HTTP and HTTPS) and real files.
#include "sync/perform_sync.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "base/iso_time.h"
#include "base/sync_error.h"
#include "config/config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_server.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_server.h"

namespace vantorel {

void PrintTo(const SyncResult& r, std::ostream* out) {
  *out << "{" << r.daily << ", " << r.sleep << ", " << r.workouts << "}";
}

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::IngestTestServer;
using test::ServerAnswer;

class SyncRun : public ::testing::Test {
 protected:
  SyncRun() : db_(home_ / "kordo.sqlite") {}

  SyncSettings settings(const std::string& defaultApiUrl = "https://unused.invalid") {
    SyncSettings s;
    s.configFile = configFileURL(home_.path());
    s.defaultApiUrl = defaultApiUrl;
    const std::string dbPath = dbPath_.empty() ? db_.path().string() : dbPath_;
    s.storeOptions = [dbPath] {
      return LocalStoreOptions{dbPath, zoneNamed("Europe/Berlin"), [] { return 1797768000.0; }};
    };
    return s;
  }
  void writeConfigText(const std::string& text) { test::writeFile(configFile(), text); }
  void configure(const std::string& apiUrl, const std::string& token = "vth_secret") {
    writeConfig({{"token", token}, {"apiUrl", apiUrl}, {"keep", {{"me", true}}}}, configFile());
  }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }
  // The message of the run's SyncError; its class is kept in failureClass_.
  std::string failure(const SyncSettings& s) {
    failureClass_.reset();
    try {
      performSync(s);
    } catch (const SyncError& error) {
      failureClass_ = error.failureClass();
      return error.message();
    }
    return "(succeeded)";
  }

  test::TempDir home_;
  test::SqliteFixture db_;
  std::string dbPath_;
  std::optional<FailureClass> failureClass_;  // of the last failure()
};

TEST_F(SyncRun, PostsTheDocumentAndRecordsLastSync) {
  IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":3,"sleep":1.9,"workouts":true},"x":1})"});
  configure(server.baseUrl() + "//");
  const auto before = parseIso(isoNow());
  EXPECT_EQ(performSync(settings()), (SyncResult{3, 1, 1}));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/ingest");
  EXPECT_EQ(requests[0].authorization, "Bearer vth_secret");
  EXPECT_EQ(requests[0].contentType, "application/json");
  EXPECT_EQ(requests[0].body,
            R"({"daily":[],"sleep":[],"timezone":"Europe/Berlin","workouts":[]})");

  const auto config = readConfig(configFile());
  ASSERT_TRUE(config);
  EXPECT_EQ((*config)["keep"], nlohmann::json({{"me", true}}));
  EXPECT_EQ((*config)["lastSync"]["inserted"],
            nlohmann::json({{"daily", 3}, {"sleep", 1}, {"workouts", 1}}));
  const auto at = parseIso((*config)["lastSync"]["at"].get<std::string>());
  ASSERT_TRUE(at);
  EXPECT_GE(*at, *before);
}

TEST_F(SyncRun, UnreadableSuccessAnswersCountZero) {
  const struct {
    int status;
    std::string body;
    SyncResult counts;
  } cases[] = {
      {204, "", {}},
      {200, "", {}},
      {200, " \r\n\t", {}},
      {200, "null", {}},
      {200, "\"stored\"", {}},
      {201, "[1,2]", {}},
      {200, R"({"inserted":"all"})", {}},
      {200, R"({"inserted":{"daily":"3","sleep":null,"workouts":[1]}})", {}},
      {200,
       R"({"inserted":{"daily":18446744073709551616,"sleep":-1e300,"workouts":-2.7}})",
       {INT64_MAX, INT64_MIN, -2}},
      {299, R"({"inserted":{"daily":1}})", {1, 0, 0}},
      {200, R"({"inserted":{"daily":1e400,"sleep":-1e9994}})", {INT64_MAX, INT64_MIN, 0}},
      // At the cap, whole: read.
      {200, std::string((1 << 20) - 24, ' ') + R"({"inserted":{"daily":1}})", {1, 0, 0}},
  };
  IngestTestServer server;
  configure(server.baseUrl());
  for (const auto& c : cases) {
    server.setAnswer({c.status, c.body});
    writeConfig({{"token", "t"}, {"apiUrl", server.baseUrl()}}, configFile());
    EXPECT_EQ(performSync(settings()), c.counts) << c.status << " " << c.body.substr(0, 60);
    EXPECT_TRUE(readConfig(configFile())->contains("lastSync"));
  }
}

const char* const kAnswerTooLarge =
    "The server's answer was larger than 1 MiB, so its counts were not read. The upload may "
    "have been stored all the same; syncing again is safe.";

TEST_F(SyncRun, ErrorStatusesGiveTheirMessagesAndLeaveTheConfigurationAlone) {
  const std::string long200 = std::string(150, 'a') + "e\xCC\x81" + std::string(49, 'b');
  const struct {
    int status;
    std::string body;
    std::string message;
    FailureClass failure = FailureClass::kServerError;
  } cases[] = {
      {429, "slow down", "Rate limited \u2014 try again in a moment.", FailureClass::kRateLimited},
      {500, long200,
       "Server returned HTTP 500. " + long200.substr(0, 150) + "e\xCC\x81" + std::string(9, 'b')},
      {500, "bad \xFF bytes", "Server returned HTTP 500. "},
      {401, "", "Server returned HTTP 401. ", FailureClass::kTokenRefused},
      {403, "no", "Server returned HTTP 403. no", FailureClass::kTokenRefused},
      {400, "bad request", "Server returned HTTP 400. bad request", FailureClass::kUnknown},
      {302, "moved", "Server returned HTTP 302. moved", FailureClass::kNotTheService},
      {503, "\x1B]0;owned\x07red", "Server returned HTTP 503. \xEF\xBF\xBD]0;owned\xEF\xBF\xBDred"},
      // Line breaks, tabs and runs of white space are one space, and none at the ends.
      {502, "\r\n  Bad\tGateway\r\n\r\n(upstream)\n",
       "Server returned HTTP 502. Bad Gateway (upstream)"},
      {404,
       "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1>"
       "<script>track()</script><p>No route &amp; no &lt;handler&gt;</p></body></html>",
       "Server returned HTTP 404. 404 Not Found No route & no <handler>",
       FailureClass::kNotTheService},
      // Bidi controls would show the rest of the line reversed.
      {500, "evil \u202Etxt.exe\u202C \u2067x\u2069\u200F\u061C",
       "Server returned HTTP 500. evil "
       "\uFFFDtxt.exe\uFFFD \uFFFDx\uFFFD\uFFFD\uFFFD"},
      {500, std::string(3 << 20, 'x'), "Server returned HTTP 500. " + std::string(160, 'x')},
      // Counts past the cap are unknown: never a success of 0, 0, 0 recorded in lastSync.
      {200, std::string(2 << 20, ' ') + R"({"inserted":{"daily":1}})", kAnswerTooLarge,
       FailureClass::kUnknown},
      {201, std::string((1 << 20) + 1, ' '), kAnswerTooLarge, FailureClass::kUnknown},
      // The cut counts the shown text: three line breaks are one space.
      {500, std::string(100, 'y') + "\n\r\n" + std::string(100, 'z'),
       "Server returned HTTP 500. " + std::string(100, 'y') + " " + std::string(59, 'z')},
      // A 2xx answer that is not the service's: nothing is recorded.
      {200, "<html><body>\n  ok\n</body></html>",
       "The answer from 127.0.0.1 was not the service's: an HTML page that begins \u201Cok\u201D. "
       "Nothing was recorded as synced. Check apiUrl, and whether this network wants a sign-in "
       "in the browser first.",
       FailureClass::kNotTheService},
      {201, "Stored.\n",
       "The answer from 127.0.0.1 was not the service's: a text that begins "
       "\u201CStored.\u201D. Nothing was recorded as synced. Check apiUrl, and "
       "whether this network wants a sign-in in the browser first.",
       FailureClass::kNotTheService},
  };
  IngestTestServer server;
  configure(server.baseUrl());
  const std::string before = test::readFile(configFile());
  for (const auto& c : cases) {
    server.setAnswer({c.status, c.body, "text/plain"});
    EXPECT_EQ(failure(settings()), c.message) << c.status;
    EXPECT_EQ(failureClass_, c.failure) << c.status;
    EXPECT_EQ(test::readFile(configFile()), before);
  }
}

TEST(SyncAnswer, CountsAreReadAsIntegersAndSaturate) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::string body;
    SyncResult counts;
  } cases[] = {
      // Beyond 2^53 a double would round these.
      {R"({"inserted":{"daily":9007199254740993,"sleep":-9007199254740993,
                       "workouts":9223372036854775807}})",
       {9007199254740993, -9007199254740993, kMax}},
      {R"({"inserted":{"daily":9223372036854775808,"sleep":-9223372036854775808,
                       "workouts":18446744073709551615}})",
       {kMax, kMin, kMax}},
      {R"({"inserted":{"daily":123456789012345678901234567890,
                       "sleep":-123456789012345678901234567890,"workouts":1e400}})",
       {kMax, kMin, kMax}},
      {R"({"inserted":{"daily":-1e400,"sleep":2.9,"workouts":false},"other":1e999})", {kMin, 2, 0}},
      // A NUL byte makes the answer invalid JSON, which counts as an empty answer.
      {"{\"inserted\":{\"daily\":1}}\0"s, {}},
      {"{\"inserted\":{\"daily\":1}}\0{\"inserted\":{\"daily\":2}}"s, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countsFromAnswer(c.body, false), c.counts) << testing::PrintToString(c.body);
  }
}

TEST_F(SyncRun, AwkwardNumbersInTheConfigurationAreReadAndKept) {
  IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":9007199254740993}})"});
  writeConfigText(R"({"apiUrl":")" + server.baseUrl() +
                  R"(","huge":[1e400,-2E+999],"long":123456789012345678901234567890,)"
                  R"("token":"vth_secret"})");
  EXPECT_EQ(performSync(settings()), (SyncResult{9007199254740993, 0, 0}));
  const std::string written = test::readFile(configFile());
  for (const char* kept : {"1e400", "-2E+999", "\"long\": 123456789012345678901234567890",
                           "\"daily\": 9007199254740993"}) {
    EXPECT_NE(written.find(kept), std::string::npos) << kept << " in\n" << written;
  }
  EXPECT_EQ(readConfig(configFile())->at("token"), "vth_secret");
}

// Answers 401 quoting the request's Authorization value the way servers print a header:
// without the white space around it.
using Encoding = std::function<std::string(const std::string&)>;

test::ConnectionScript echoAuthorization(Encoding encode = {}) {
  return [encode](test::ScriptedConnection& c) {
    if (!c.readRequest()) return;
    const std::string& request = c.request();
    const std::string name = "\r\nAuthorization:";
    std::string value;
    if (const auto at = request.find(name); at != std::string::npos) {
      const auto start = at + name.size();
      value = request.substr(start, request.find("\r\n", start) - start);
      value.erase(0, value.find_first_not_of(' '));
      value.erase(value.find_last_not_of(' ') + 1);
    }
    const std::string body = "rejected: " + (encode ? encode(value) : value);
    c.send(test::responseHead(401, body.size()) + body);
  };
}

// Each byte of `text` for which `escape` is true as `format` spells it.
Encoding escapeEach(std::function<bool(unsigned char)> escape, const char* format) {
  return [escape, format](const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
      if (!escape(c)) {
        out += static_cast<char>(c);
        continue;
      }
      char spelled[8];
      std::snprintf(spelled, sizeof spelled, format, c);
      out += spelled;
    }
    return out;
  };
}

TEST_F(SyncRun, OnlyAnEchoOfASecretLengthTokenIsRedacted) {
  IngestTestServer plain;
  plain.setAnswer({500, "Internal Server Error", "text/plain"});
  test::SilentServer silent;
  const auto all = [](unsigned char) { return true; };
  const auto reserved = [](unsigned char c) { return !std::isalnum(c) && c != '_'; };
  const Encoding jsonSlashes = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '/' ? std::string("\\/") : std::string(1, c);
    return out;
  };
  const struct {
    const char* name;
    std::string token;
    std::string echoed;  // what the echoing server's message shows after "rejected: "
    Encoding encode = {};
  } cases[] = {
      {"short", "t", "Bearer t"},
      {"white space", " ", "Bearer"},
      {"one byte short of a secret", "vth_4b1d9e0c77a", "Bearer vth_4b1d9e0c77a"},
      {"secret length", "vth_4b1d9e0c77a2", "Bearer [sync token]"},
      {"real token", "vth_4b1d9e0c77a2f5e8d3c6b9a1", "Bearer [sync token]"},
      {"real token in white space", "  vth_4b1d9e0c77a2f5e8 ", "Bearer [sync token]"},
      {"our time-out text", "The request timed out.", "Bearer [sync token]"},
      {"our status prefix", "Server returned HTTP", "Bearer [sync token]"},
      // As a server quotes it in JSON or in a URL.
      {"JSON-escaped slashes", "vth/4b1d/9e0c77a2+f5e8", "Bearer [sync token]", jsonSlashes},
      {"JSON \\u escapes", "vth/4b1d/9e0c77a2+f5e8",
       "\\u0042\\u0065\\u0061\\u0072\\u0065\\u0072\\u0020[sync token]", escapeEach(all, "\\u%04x")},
      {"JSON \\u escapes, upper-case hex", "vth/4b1d/9e0c77a2+f5e8",
       "\\u0042\\u0065\\u0061\\u0072\\u0065\\u0072\\u0020[sync token]", escapeEach(all, "\\u%04X")},
      {"JSON \\u escapes beyond ASCII", "vth_\u00E4\U0001F600_4b1d9e0c77a2", "Bearer [sync token]",
       [](const std::string& text) {
         std::string out = text;
         out.replace(out.find("\u00E4"), 2, "\\u00e4");
         out.replace(out.find("\U0001F600"), 4, "\\ud83d\\ude00");
         return out;
       }},
      {"percent-encoded", "vth/4b1d+9e0c77a2=f5e8", "Bearer%20[sync token]",
       escapeEach(reserved, "%%%02X")},
      {"percent-encoded, lower-case hex", "vth/4b1d+9e0c77a2=f5e8", "Bearer%20[sync token]",
       escapeEach(reserved, "%%%02x")},
      {"every byte percent-encoded", "vth_4b1d9e0c77a2f5e8", "%42%65%61%72%65%72%20[sync token]",
       escapeEach(all, "%%%02X")},
      {"percent-encoded, one byte short of a secret", "vth/4b1d+9e0c77",
       "Bearer%20vth%2F4b1d%2B9e0c77", escapeEach(reserved, "%%%02X")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedServer echo(echoAuthorization(c.encode));
    configure(echo.baseUrl(), c.token);
    EXPECT_EQ(failure(settings()), "Server returned HTTP 401. rejected: " + c.echoed);
    // Nobody echoes here: the server's text and our own are shown unchanged.
    configure(plain.baseUrl(), c.token);
    EXPECT_EQ(failure(settings()), "Server returned HTTP 500. Internal Server Error");
    configure("http://127.0.0.1:" + std::to_string(silent.port()), c.token);
    SyncSettings idle = settings();
    idle.http.idleTimeout = 1s;
    EXPECT_EQ(failure(idle), "The request timed out.");
  }
}

TEST_F(SyncRun, MissingTokenFailsBeforeAnythingElse) {
  dbPath_ = (home_ / "absent.sqlite").string();  // opening it would give another message
  const char* const noToken = "No sync token configured. Use Configure Sync Token\u2026 first.";
  EXPECT_EQ(failure(settings()), noToken);  // no file at all
  for (const std::string& text :
       {R"({"apiUrl":"http://127.0.0.1:1"})"s, R"({"token":""})"s, R"({"token":42})"s,
        R"({"token":null})"s, "[]"s, "not json"s, "{\"token\":\"vth_x\"}\0"s}) {
    writeConfigText(text);
    EXPECT_EQ(failure(settings()), noToken) << testing::PrintToString(text);
    EXPECT_EQ(failureClass_, FailureClass::kNoToken);
    EXPECT_EQ(test::readFile(configFile()), text);
  }
}

TEST_F(SyncRun, TokenWithControlCharactersNeverReachesAHeader) {
  IngestTestServer server;
  for (const char* token : {"vth_a\r\nX-Evil: 1", "vth_a\n", "vth\x7F"}) {
    configure(server.baseUrl(), token);
    const std::string message = failure(settings());
    EXPECT_NE(message.find("control characters"), std::string::npos) << message;
    EXPECT_EQ(failureClass_, FailureClass::kNoToken);
    EXPECT_EQ(message.find(token), std::string::npos);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncRun, SpacesOnlyTokenIsSentUnchanged) {
  IngestTestServer server;
  configure(server.baseUrl(), "   ");
  performSync(settings());
  ASSERT_EQ(server.requests().size(), 1u);
  // HTTP parsers drop trailing white space from a header value, so the server sees this.
  EXPECT_EQ(server.requests()[0].authorization, "Bearer");
}

TEST_F(SyncRun, RejectedEndpointsFailBeforeTheDatabaseIsOpened) {
  dbPath_ = (home_ / "absent.sqlite").string();
  for (const char* url : {"http://127.0.0.2:9", "http://[::1]:9", "", "http://api.example"}) {
    configure(url);
    EXPECT_EQ(failure(settings()), "The API URL must use HTTPS (or localhost).") << url;
    EXPECT_EQ(failureClass_, FailureClass::kConfiguration);
  }
}

TEST_F(SyncRun, NonStringApiUrlFallsBackToTheDefault) {
  IngestTestServer server;
  writeConfig({{"token", "t"}, {"apiUrl", 7}}, configFile());
  performSync(settings(server.baseUrl() + "/"));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SyncRun, LocalhostIsAccepted) {
  IngestTestServer server;
  configure("http://localhost:" + std::to_string(server.port()));
  EXPECT_EQ(performSync(settings()), SyncResult{});
}

TEST_F(SyncRun, StoreFailurePassesThroughUnchanged) {
  IngestTestServer server;
  configure(server.baseUrl());
  dbPath_ = (home_ / "absent.sqlite").string();
  EXPECT_EQ(failure(settings()), "No local health database found at " + dbPath_ + ".");
  EXPECT_EQ(failureClass_, FailureClass::kDatabase);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncRun, TokenSavedDuringTheUploadSurvivesTheLastSyncWrite) {
  IngestTestServer server;
  configure(server.baseUrl(), "old");
  server.setAnswer({200, R"({"inserted":{"daily":2}})", "application/json", [this] {
                      auto config = readConfig(configFile());
                      (*config)["token"] = "new";
                      writeConfig(*config, configFile());
                    }});
  performSync(settings());
  const auto config = readConfig(configFile());
  EXPECT_EQ((*config)["token"], "new");
  EXPECT_EQ((*config)["lastSync"]["inserted"]["daily"], 2);
}

TEST_F(SyncRun, RefusedConnectionIsATransportError) {
  configure("http://127.0.0.1:" + std::to_string(test::unusedPort()));
  const std::string before = test::readFile(configFile());
  const std::string message = failure(settings());
  EXPECT_NE(message.find("onnect"), std::string::npos) << message;
  EXPECT_EQ(failureClass_, FailureClass::kServerDown);
  EXPECT_EQ(test::readFile(configFile()), before);
}

TEST_F(SyncRun, StalledServerEndsWithinTheBounds) {
  test::SilentServer silent;
  configure("http://127.0.0.1:" + std::to_string(silent.port()));
  // The request's own no-progress time-out comes first.
  SyncSettings idle = settings();
  idle.http.idleTimeout = 1s;
  idle.http.waitLimit = 10s;
  auto started = std::chrono::steady_clock::now();
  const std::string timedOut = failure(idle);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(timedOut.find("Server returned HTTP"), std::string::npos) << timedOut;
  EXPECT_EQ(failureClass_, FailureClass::kServerDown);

  // When the wait runs out first, the run stops the transfer: it timed out, and no status
  // came.
  SyncSettings wait = settings();
  wait.http.idleTimeout = 30s;
  wait.http.waitLimit = 500ms;
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure(wait), "The request timed out.");
  EXPECT_EQ(failureClass_, FailureClass::kServerDown);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

// Only the proxy variables that a test sets: the machine's own (a lower-case https_proxy
// read first, a no_proxy) would send its request elsewhere, or to a name lookup.
struct ProxyEnvironment {
  explicit ProxyEnvironment(const std::vector<std::pair<const char*, std::string>>& set) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      cleared.emplace_back(name, std::nullopt);
    }
    for (const auto& [name, value] : set) chosen.emplace_back(name, value);
  }
  std::deque<test::ScopedEnv> cleared;
  std::deque<test::ScopedEnv> chosen;  // restored first, to what was cleared
};

TEST_F(SyncRun, LoopbackRequestsNeverGoThroughAProxy) {
  test::SilentServer proxy;
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
  IngestTestServer server;
  configure(server.baseUrl());
  SyncSettings s = settings();
  s.http.waitLimit = 5s;
  {
    const ProxyEnvironment environment({{"http_proxy", proxyUrl}, {"HTTPS_PROXY", proxyUrl}});
    EXPECT_EQ(performSync(s), SyncResult{});
  }
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SyncRun, AProxyThatIsDownIsTheProxysFailure) {
  // The service's name goes to the proxy unresolved, and nothing answers at the proxy's
  // loopback address: no name is looked up.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(test::unusedPort());
  configure("https://service.invalid");
  std::string message;
  {
    const ProxyEnvironment environment({{"HTTPS_PROXY", proxy}});
    message = failure(settings());
  }
  EXPECT_NE(message.find("proxy"), std::string::npos) << message;
  EXPECT_EQ(failureClass_, FailureClass::kProxy);
}

TEST_F(SyncRun, HttpsWithTheTrustedTestAuthority) {
  const auto& certs = test::testCertificates();
  IngestTestServer server(test::TlsFiles{certs.certFile, certs.keyFile});
  server.setAnswer({200, R"({"inserted":{"daily":14,"sleep":13,"workouts":4}})"});
  configure(server.baseUrl());
  SyncSettings s = settings();
  s.http.caFile = certs.caFile;
  EXPECT_EQ(performSync(s), (SyncResult{14, 13, 4}));
  EXPECT_EQ(server.requests().at(0).authorization, "Bearer vth_secret");
}

TEST_F(SyncRun, HttpsWithAnUntrustedCertificateFails) {
  const auto& certs = test::testCertificates();
  IngestTestServer server(test::TlsFiles{certs.selfSignedCertFile, certs.selfSignedKeyFile});
  configure(server.baseUrl());
  const std::string before = test::readFile(configFile());
  SyncSettings s = settings();
  s.http.caFile = certs.caFile;
  const std::string message = failure(s);
  EXPECT_NE(message.find("certificate"), std::string::npos) << message;
  EXPECT_EQ(failureClass_, FailureClass::kCertificate);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(test::readFile(configFile()), before);
}

}  // namespace
}  // namespace vantorel
