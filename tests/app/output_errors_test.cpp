// The built helper's printing modes when standard output cannot take their text.
#include <gtest/gtest.h>

#include <map>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using test::ProcessResult;

constexpr const char* kToken = "vth_output_secret_93";

class OutputErrors : public ::testing::Test {
 protected:
  OutputErrors() : db_(scratch_ / "kordo.sqlite") {
    test::writeFile(scratch_ / "token", std::string(kToken) + "\n");
  }

  // The helper in `mode` with standard output redirected by `output`, or (nullptr) on a
  // pipe whose reader has gone.
  ProcessResult run(const std::string& mode, const char* output) {
    const std::map<std::string, std::string> environment = {
        {"HOME", home_.path().string()},
        {"INPUT", (scratch_ / "token").string()},
        {"VANTOREL_LOCAL_DB_PATH", db_.path().string()},
        {"TZ", "Europe/Berlin"}};
    if (!output) return test::runHelperIntoClosedPipe({mode}, "<\"$INPUT\"", environment);
    return test::runHelperRedirected({mode}, std::string("<\"$INPUT\" ") + output, environment);
  }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }

  test::TempDir home_;
  test::TempDir scratch_;
  test::SqliteFixture db_;
};

// Each mode would succeed here; only its output is lost. The sync and the token save still
// happen, and the exit status says that the output did not.
TEST_F(OutputErrors, EveryPrintingModeFailsWithTheCauseWhenItsOutputIsLost) {
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":4,"sleep":1,"workouts":0}})"});
  const struct {
    const char* name;
    const char* output;  // nullptr: a pipe whose reader has gone
    std::string message;
  } sinks[] = {
      {"a full disk", ">/dev/full", "write error: No space left on device\n"},
      {"a closed descriptor", ">&-", "write error: Bad file descriptor\n"},
      // As in `vantorel-helper --status | head -0`: no death by SIGPIPE, but the cause.
      {"a pipe without reader", nullptr, "write error: Broken pipe\n"},
  };
  const char* const modes[] = {"--sync-once", "--print-payload", "--status",
                               "--set-token", "--version",       "--help"};
  for (const auto& sink : sinks) {
    for (const char* mode : modes) {
      writeConfig({{"token", "vth_before_21"}, {"apiUrl", server.baseUrl()}}, configFile());
      const ProcessResult result = run(mode, sink.output);
      EXPECT_EQ(result.exitCode, 1) << mode << ", " << sink.name;
      EXPECT_EQ(result.err, sink.message) << mode << ", " << sink.name;
      const auto config = readConfig(configFile()).value_or(nullptr);
      if (std::string(mode) == "--sync-once") {
        // The sync's own outcome decides lastSync.
        EXPECT_EQ(config["lastSync"]["inserted"]["daily"], 4) << sink.name;
      }
      if (std::string(mode) == "--set-token") {
        EXPECT_EQ(config["token"], kToken) << sink.name;
      }
    }
  }
  // The same set-up with an output that works: every mode succeeds.
  for (const char* mode : modes) {
    writeConfig({{"token", "vth_before_21"}, {"apiUrl", server.baseUrl()}}, configFile());
    const ProcessResult result = run(mode, "");
    EXPECT_EQ(result.exitCode, 0) << mode << ": " << result.err;
    EXPECT_NE(result.out, "") << mode;
  }
}

}  // namespace
}  // namespace vantorel
