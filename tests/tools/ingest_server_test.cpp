// The ingest dev server over loopback HTTP: token, shape check, counting, limits.
#include "tools/ingest_server/ingest_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>

#include "tests/support/temp_dir.h"
#include "tests/support/test_certs.h"

namespace vantorel::devserver {
namespace {

using nlohmann::json;

constexpr const char* kToken = "dev-token-123";

json dailyRecord(const std::string& day) {
  return {{"day", day},
          {"recovery", 67.0},
          {"sleepTotalMin", 431.0},
          {"sleepNeedMin", nullptr},
          {"sleepEfficiency", 92.0},
          {"hrv", 58.0},
          {"rhr", 54.0},
          {"respRate", 14.6},
          {"spo2", nullptr},
          {"skinTemp", -0.13},
          {"strain", 2.52},
          {"stress", nullptr},
          {"resilience", nullptr},
          {"steps", 812},
          {"activeKcal", nullptr}};
}

json sleepRecord(std::int64_t start) {
  return {{"id", "local_sleep_" + std::to_string(start)},
          {"night", "2024-03-08"},
          {"start", "2024-03-08T22:41:05Z"},
          {"end", "2024-03-09T06:10:00Z"},
          {"totalMin", 420},
          {"efficiency", 92},
          {"deepMin", 80},
          {"remMin", 100},
          {"lightMin", 240},
          {"awakeMin", 29},
          {"rhr", 53},
          {"hrv", nullptr}};
}

json workoutRecord(std::int64_t start) {
  return {{"id", "local_workout_" + std::to_string(start)},
          {"sport", "Running"},
          {"start", "2024-03-09T08:00:00Z"},
          {"end", "2024-03-09T08:45:00Z"},
          {"strain", 10.5},
          {"avgHr", 143},
          {"maxHr", 171},
          {"kcal", 412},
          {"distanceM", nullptr}};
}

json validDocument() {
  return {{"daily", {dailyRecord("2024-03-08"), dailyRecord("2024-03-09")}},
          {"sleep", {sleepRecord(1709937665)}},
          {"workouts", {workoutRecord(1709971200)}},
          {"timezone", "Europe/Berlin"}};
}

// A server on 127.0.0.1 with a free port, stopped when the test ends.
class DevServer : public ::testing::Test {
 protected:
  void start(ServerOptions options = {}) {
    if (options.token.empty()) options.token = kToken;
    server_ = std::make_unique<IngestDevServer>(std::move(options));
    server_->start();
  }
  httplib::Result post(const std::string& body, const std::string& authorization) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    httplib::Headers headers;
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    return client.Post("/api/ingest", headers, body, "application/json");
  }
  httplib::Result post(const json& document) {
    return post(document.dump(), std::string("Bearer ") + kToken);
  }
  // `body` sent chunked, in pieces of 16 KiB, without a Content-Length.
  httplib::Result postChunked(const std::string& body) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    client.set_write_timeout(10);
    const httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kToken}};
    return client.Post(
        "/api/ingest", headers,
        [&body](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= body.size()) {
            sink.done();
            return true;
          }
          return sink.write(body.data() + offset,
                            std::min<std::size_t>(16384, body.size() - offset));
        },
        "application/json");
  }

  std::unique_ptr<IngestDevServer> server_;
};

TEST_F(DevServer, CountsNewAndChangedRecordsAndZeroForARepeat) {
  start();
  auto first = post(validDocument());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(json::parse(first->body),
            json::parse(R"({"inserted":{"daily":2,"sleep":1,"workouts":1}})"));

  auto repeat = post(validDocument());
  ASSERT_TRUE(repeat);
  EXPECT_EQ(json::parse(repeat->body),
            json::parse(R"({"inserted":{"daily":0,"sleep":0,"workouts":0}})"));

  json changed = validDocument();
  changed["daily"][1]["rhr"] = 55.0;                         // changed
  changed["sleep"].push_back(sleepRecord(1710024000));       // new
  changed["workouts"].push_back(workoutRecord(1709971200));  // same id twice, same content
  auto third = post(changed);
  ASSERT_TRUE(third);
  EXPECT_EQ(json::parse(third->body),
            json::parse(R"({"inserted":{"daily":1,"sleep":1,"workouts":0}})"));

  const StoredRecords stored = server_->store().records();
  ASSERT_EQ(stored.daily.size(), 2u);
  EXPECT_EQ(stored.daily[1]["rhr"], 55.0);
  EXPECT_EQ(stored.sleep.size(), 2u);
  EXPECT_EQ(stored.workouts.size(), 1u);
}

TEST_F(DevServer, TheTokenIsRequired) {
  start();
  for (const std::string authorization :
       {"", "Bearer wrong", "bearer dev-token-123", "Bearer  dev-token-123", "dev-token-123"}) {
    auto result = post(validDocument().dump(), authorization);
    ASSERT_TRUE(result) << authorization;
    EXPECT_EQ(result->status, 401) << authorization;
    EXPECT_TRUE(json::parse(result->body).contains("error"));
  }
  EXPECT_TRUE(server_->store().records().daily.empty());
}

TEST_F(DevServer, BrokenDocumentsGet400NamingTheFirstProblem) {
  start();
  const struct {
    const char* name;
    std::function<void(json&)> breakIt;
    std::string error;
  } cases[] = {
      {"fifth key", [](json& d) { d["extra"] = 1; }, "unexpected key \"extra\""},
      {"no timezone", [](json& d) { d.erase("timezone"); }, "missing key \"timezone\""},
      {"timezone number", [](json& d) { d["timezone"] = 1; },
       "timezone must be a string, not an integer"},
      {"sleep not a list", [](json& d) { d["sleep"] = json::object(); },
       "sleep must be an array, not an object"},
      {"daily key missing", [](json& d) { d["daily"][1].erase("stress"); },
       "daily[1]: missing key \"stress\""},
      {"daily extra key", [](json& d) { d["daily"][0]["mood"] = nullptr; },
       "daily[0]: unexpected key \"mood\""},
      {"daily integer for a double", [](json& d) { d["daily"][0]["rhr"] = 54; },
       "daily[0].rhr must be a double or null, not an integer"},
      {"daily double for an integer", [](json& d) { d["daily"][0]["steps"] = 812.0; },
       "daily[0].steps must be a signed 64-bit integer or null, not a double"},
      {"daily always-null key", [](json& d) { d["daily"][0]["sleepNeedMin"] = 480.0; },
       "daily[0].sleepNeedMin must be null, not a double"},
      {"daily text number", [](json& d) { d["daily"][0]["spo2"] = "97"; },
       "daily[0].spo2 must be a double or null, not a string"},
      {"sleep null total", [](json& d) { d["sleep"][0]["totalMin"] = nullptr; },
       "sleep[0].totalMin must be a signed 64-bit integer, not null"},
      {"sleep boolean", [](json& d) { d["sleep"][0]["rhr"] = true; },
       "sleep[0].rhr must be a signed 64-bit integer or null, not a boolean"},
      {"sleep beyond int64", [](json& d) { d["sleep"][0]["deepMin"] = 18446744073709551615ull; },
       "sleep[0].deepMin must be a signed 64-bit integer"},
      {"workout record not an object", [](json& d) { d["workouts"][0] = json::array(); },
       "workouts[0] must be an object, not an array"},
      {"workout integer strain", [](json& d) { d["workouts"][0]["strain"] = 10; },
       "workouts[0].strain must be a double, not an integer"},
      {"workout null sport", [](json& d) { d["workouts"][0]["sport"] = nullptr; },
       "workouts[0].sport must be a string, not null"},
  };
  for (const auto& c : cases) {
    json document = validDocument();
    c.breakIt(document);
    auto result = post(document);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, 400) << c.name;
    const std::string error = json::parse(result->body).value("error", "");
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
  for (const std::string body : {"", "[]", "{\"daily\":", "\"text\"", "{\"a\":\"\xff\"}"}) {
    auto result = post(body, std::string("Bearer ") + kToken);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400) << body;
  }
  EXPECT_TRUE(server_->store().records().daily.empty());
}

TEST_F(DevServer, EmptySectionsAreValid) {
  start();
  auto result = post(json{{"daily", json::array()},
                          {"sleep", json::array()},
                          {"workouts", json::array()},
                          {"timezone", "UTC"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(json::parse(result->body)["inserted"]["daily"], 0);
}

TEST_F(DevServer, ABodyOverTheLimitGets413WithOrWithoutALength) {
  ServerOptions options;
  options.maxBody = 64 * 1024;
  start(options);
  json large = validDocument();
  large["timezone"] = std::string(70 * 1024, 'x');
  json endless = validDocument();
  endless["timezone"] = std::string(8 << 20, 'x');  // far past the limit
  const struct {
    const char* name;
    std::function<httplib::Result()> send;
    int status;
  } cases[] = {
      {"with a Content-Length", [&] { return post(large); }, 413},
      {"chunked", [&] { return postChunked(large.dump()); }, 413},
      {"chunked, 8 MiB", [&] { return postChunked(endless.dump()); }, 413},
      {"chunked, within the limit", [&] { return postChunked(validDocument().dump()); }, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = c.send();
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status);
    if (c.status == 413) {
      EXPECT_EQ(json::parse(result->body),
                json({{"error", "the body is larger than 65536 bytes"}}));
    }
  }
  EXPECT_EQ(server_->store().records().daily.size(), 2u) << "only the body within the limit";
}

TEST_F(DevServer, AFixedAnswerReplacesTheHandling) {
  ServerOptions options;
  options.answer = FixedAnswer{429, "slow down"};
  start(options);
  auto result = post(validDocument().dump(), "");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 429);
  EXPECT_EQ(result->body, "slow down");
  EXPECT_TRUE(server_->store().records().daily.empty());
}

TEST_F(DevServer, ServesHttpsAndKeepsRecordsInItsDatabaseFile) {
  test::TempDir dir;
  const auto& certs = test::testCertificates();
  ServerOptions options;
  options.certFile = certs.certFile;
  options.keyFile = certs.keyFile;
  options.dbPath = (dir / "server.sqlite").string();
  start(options);
  EXPECT_EQ(server_->baseUrl().rfind("https://127.0.0.1:", 0), 0u);
  httplib::SSLClient client("127.0.0.1", server_->port());
  client.set_ca_cert_path(certs.caFile.c_str());
  client.enable_server_certificate_verification(true);
  auto result = client.Post("/api/ingest", {{"Authorization", std::string("Bearer ") + kToken}},
                            validDocument().dump(), "application/json");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  server_.reset();

  const RecordStore reopened(options.dbPath, RecordStore::Mode::kReadOnly);
  EXPECT_EQ(reopened.records().daily.size(), 2u);
  EXPECT_EQ(reopened.records().daily[0]["day"], "2024-03-08");
}

TEST(DevServerOptions, RefusesAnEmptyTokenAndHalfATlsPair) {
  ServerOptions noToken;
  EXPECT_THROW(IngestDevServer{noToken}, std::runtime_error);
  ServerOptions halfTls;
  halfTls.token = kToken;
  halfTls.certFile = test::testCertificates().certFile;
  EXPECT_THROW(IngestDevServer{halfTls}, std::runtime_error);
}

}  // namespace
}  // namespace vantorel::devserver
