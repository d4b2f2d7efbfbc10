// The built helper in one-shot mode: output, exit status and lastSync, with a temporary HOME.
#include <gtest/gtest.h>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::ProcessResult;

class OneShot : public ::testing::Test {
 protected:
  OneShot() : db_(home_ / "kordo.sqlite") {}

  ProcessResult run(std::vector<std::string> args = {"--sync-once"}) {
    args.insert(args.begin(), test::helperBinary());
    return test::runProcess(args, {{"HOME", home_.path().string()},
                                   {"VANTOREL_LOCAL_DB_PATH", db_.path().string()},
                                   {"TZ", "Europe/Berlin"}});
  }
  void configure(const std::string& apiUrl) {
    writeConfig({{"token", "vth_e2e_secret"}, {"apiUrl", apiUrl}}, configFile());
  }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }

  test::TempDir home_;
  test::SqliteFixture db_;
};

TEST_F(OneShot, SuccessPrintsTheCountsAndRecordsLastSync) {
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":12,"sleep":-3,"workouts":0}})"});
  configure(server.baseUrl());
  const ProcessResult result = run({"first", "--sync-once", "last"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "Synced: daily 12, sleep -3, workouts 0\n");
  EXPECT_EQ(result.err, "");
  const auto config = readConfig(configFile());
  EXPECT_EQ((*config)["lastSync"]["inserted"],
            nlohmann::json({{"daily", 12}, {"sleep", -3}, {"workouts", 0}}));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto document = nlohmann::json::parse(server.requests()[0].body);
  EXPECT_EQ(document["timezone"], "Europe/Berlin");
  EXPECT_EQ(document.size(), 4u);
}

TEST_F(OneShot, FailuresGoToStandardErrorWithStatusOne) {
  test::IngestTestServer server;
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::unusedPort());
  const struct {
    const char* name;
    std::function<void()> setUp;
    std::string message;
  } cases[] = {
      {"no token", [] {}, "No sync token configured. Use Configure Sync Token\u2026 first."},
      {"insecure URL", [&] { configure("http://api.example"); },
       "The API URL must use HTTPS (or localhost)."},
      {"server error",
       [&] {
         configure(server.baseUrl());
         server.setAnswer({500, "boom", "text/plain"});
       },
       "Server returned HTTP 500. boom"},
      {"refused", [&] { configure(refused); }, ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(configFile());
    c.setUp();
    const std::string before = test::readFile(configFile());
    const ProcessResult result = run();
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err.rfind("Sync failed: " + c.message, 0), 0u) << c.name << ": " << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_EQ(result.err.find("vth_e2e_secret"), std::string::npos);
    EXPECT_EQ(test::readFile(configFile()), before) << c.name;
  }
}

TEST_F(OneShot, MissingDatabaseNamesThePath) {
  test::IngestTestServer server;
  configure(server.baseUrl());
  const ProcessResult result = test::runProcess(
      {test::helperBinary(), "--sync-once"},
      {{"HOME", home_.path().string()}, {"VANTOREL_LOCAL_DB_PATH", "~/kordo.sqlite"}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Sync failed: No local health database found at ~/kordo.sqlite.\n");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OneShot, OnlyTheExactArgumentSelectsOneShotMode) {
  // Anything else starts the tray app, which here (no display, or a build without it)
  // explains and exits with 1.
#ifdef __APPLE__
  GTEST_SKIP() << "the tray app would start: on macOS a window server needs no display variable";
#endif
  test::IngestTestServer server;
  configure(server.baseUrl());
  for (const char* arg : {"--sync-once=1", "-sync-once", "--SYNC-ONCE", "--sync-once "}) {
    const ProcessResult result = run({arg});
    EXPECT_EQ(result.exitCode, 1) << arg;
    EXPECT_EQ(result.out, "") << arg;
    EXPECT_NE(result.err.find("tray app"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("vantorel-helper --sync-once"), std::string::npos) << arg;
    EXPECT_EQ(result.err.find("Sync failed"), std::string::npos) << arg;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OneShot, StalledServerFailsWithinTheWaitAndNeverHangs) {
  test::SilentServer silent;
  configure("http://127.0.0.1:" + std::to_string(silent.port()));
  const ProcessResult result = run();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("Sync failed: ", 0), 0u);
  EXPECT_LT(result.elapsed, 22s);
  EXPECT_FALSE(readConfig(configFile())->contains("lastSync"));
}

}  // namespace
}  // namespace vantorel
