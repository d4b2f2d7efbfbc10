// The built helper's --version, --help and --login-item: exact matching, standard output,
// exit status; and the parsing of --login-item's action.
#include <gtest/gtest.h>

#include "app/arguments.h"
#include "config/build_info.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::ProcessResult;

const std::string kVersionLine = std::string("vantorel-helper ") + build::kAppVersion + "\n";

class CliInfo : public ::testing::Test {
 protected:
  // No display variables: should an argument wrongly fall through to the tray app, it
  // cannot sit there waiting for a session.
  ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), test::helperBinary());
    return test::runProcess(args, {{"HOME", home_.path().string()}}, 20s);
  }

  test::TempDir home_;
};

TEST_F(CliInfo, ExactArgumentsPrintTheirTextAndExitZero) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--version"}, kVersionLine},
      {{"first", "--version", "last"}, kVersionLine},
      {{"--help", "--version"}, kVersionLine},
  };
  for (const auto& c : cases) {
    const ProcessResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 0) << c.args[0];
    EXPECT_EQ(result.out, c.out) << c.args[0];
    EXPECT_EQ(result.err, "") << c.args[0];
  }
}

#ifdef VANTOREL_VERSION_SCRIPT
// The built program is the version that the source tree names now: the release, or a
// development build of the checked-out commit (a build configured before a commit is out of
// date).
TEST_F(CliInfo, VersionIsTheOneTheTreeNames) {
  const ProcessResult tree = test::runProcess({"/bin/sh", VANTOREL_VERSION_SCRIPT}, {}, 20s);
  ASSERT_EQ(tree.exitCode, 0) << tree.err;
  ASSERT_FALSE(tree.out.empty());
  EXPECT_EQ(run({"--version"}).out, "vantorel-helper " + tree.out);
}
#endif

TEST_F(CliInfo, HelpNamesEveryModeOnStandardOutput) {
  const ProcessResult result = run({"x", "--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind("Usage: vantorel-helper ", 0), 0u) << result.out;
  for (const char* option : {"--sync-once", "--set-token", "--status", "--print-payload",
                             "--version", "--help", "config.json", "VANTOREL_LOCAL_DB_PATH"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST_F(CliInfo, SyncOnceWinsOverBoth) {
  const ProcessResult result = run({"--version", "--sync-once", "--help"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Sync failed: No sync token configured. Use Configure Sync Token\u2026 first.\n");
}

TEST_F(CliInfo, NearMissesAreNotInformational) {
  const ProcessResult result = run({"--version=1", "-version", "--VERSION", "--version ", "-help",
                                    "--Help", "--help=all", "-h", "-v", "help"});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(result.out.find(build::kAppVersion), std::string::npos);
  EXPECT_EQ(result.out.find("Usage:"), std::string::npos);
}

TEST(LoginItemArguments, TheActionIsTheWordRightAfterTheFirstFlag) {
  using A = LoginItemAction;
  const struct {
    std::vector<const char*> argv;
    std::optional<A> action;
  } cases[] = {
      {{"prog", "--login-item", "register"}, A::kRegister},
      {{"prog", "--login-item", "unregister"}, A::kUnregister},
      {{"prog", "x", "--login-item", "status", "register"}, A::kStatus},
      {{"prog", "--login-item", "status", "--login-item", "register"}, A::kStatus},
      {{"prog", "register", "--login-item"}, std::nullopt},  // nothing after the flag
      {{"prog", "--login-item"}, std::nullopt},
      {{"prog", "--login-item", "Register"}, std::nullopt},
      {{"prog", "--login-item", "--status"}, std::nullopt},
      {{"prog", "--login-item", nullptr}, std::nullopt},
      {{"prog", "--login-item=register"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const int argc = static_cast<int>(c.argv.size());
    EXPECT_EQ(loginItemAction(argc, c.argv.data()), c.action) << c.argv.size() << c.argv[1];
  }
}

TEST(LoginItemArguments, TheModeRanksBelowTheSyncModesAndAboveTheInformationalOnes) {
  const struct {
    std::vector<const char*> argv;
    Mode mode;
  } cases[] = {
      {{"prog", "--login-item", "status"}, Mode::kLoginItem},
      {{"prog", "--help", "--login-item", "--version"}, Mode::kLoginItem},
      {{"prog", "--login-item", "status", "--print-payload"}, Mode::kPrintPayload},
      {{"prog", "--login-item", "register", "--sync-once"}, Mode::kSyncOnce},
      {{"prog", "--login-item=register"}, Mode::kTrayApp},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseMode(static_cast<int>(c.argv.size()), c.argv.data()), c.mode) << c.argv[1];
  }
}

#ifdef __linux__
// A desktop starts the tray app from its autostart folder: the flag says so and starts
// nothing, whatever follows it, and --help does not offer it.
TEST_F(CliInfo, LoginItemIsRefusedOnLinuxWithWhereToLookInstead) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--login-item", "register"},
                                               {"--login-item"},
                                               {"--version", "--login-item", "nonsense"}}) {
    const ProcessResult result = run(args);
    EXPECT_EQ(result.exitCode, 2) << args.size();
    EXPECT_EQ(result.out, "") << args.size();
    EXPECT_NE(result.err.find("--login-item is for macOS"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("~/.config/autostart"), std::string::npos) << result.err;
  }
  EXPECT_EQ(run({"--help"}).out.find("--login-item"), std::string::npos);
}
#endif

}  // namespace
}  // namespace vantorel
