// The built helper's printing modes when standard output cannot take their text.
#include <gtest/gtest.h>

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

  ProcessResult run(const std::string& mode, const std::string& output) {
    return test::runHelperRedirected({mode}, "<\"$INPUT\" " + output,
                                     {{"HOME", home_.path().string()},
                                      {"INPUT", (scratch_ / "token").string()},
                                      {"VANTOREL_LOCAL_DB_PATH", db_.path().string()},
                                      {"TZ", "Europe/Berlin"}});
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
    const char* output;
    std::string message;
  } sinks[] = {
      {">/dev/full", "write error: No space left on device\n"},
      {">&-", "write error: Bad file descriptor\n"},
  };
  const char* const modes[] = {"--sync-once", "--print-payload", "--status",
                               "--set-token", "--version",       "--help"};
  for (const auto& sink : sinks) {
    for (const char* mode : modes) {
      writeConfig({{"token", "vth_before_21"}, {"apiUrl", server.baseUrl()}}, configFile());
      const ProcessResult result = run(mode, sink.output);
      EXPECT_EQ(result.exitCode, 1) << mode << " " << sink.output;
      EXPECT_EQ(result.err, sink.message) << mode << " " << sink.output;
      const auto config = readConfig(configFile()).value_or(nullptr);
      if (std::string(mode) == "--sync-once") {
        // The sync's own outcome decides lastSync.
        EXPECT_EQ(config["lastSync"]["inserted"]["daily"], 4) << sink.output;
      }
      if (std::string(mode) == "--set-token") {
        EXPECT_EQ(config["token"], kToken) << sink.output;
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
