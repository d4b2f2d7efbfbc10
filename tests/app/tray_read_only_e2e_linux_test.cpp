// The built tray app with a read-only configuration folder (a private read-only bind mount):
// its lock lives in the runtime folder, so it starts and syncs; only lastSync goes unwritten,
// and --status and --sync-once say so.
#include <gtest/gtest.h>

#include <thread>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/tray_desktop.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

using TrayReadOnly = test::TrayDesktop;

TEST_F(TrayReadOnly, StartsAndSyncsWithAReadOnlyConfigurationFolder) {
  // Before any thread of this process: a mount namespace is per process.
  const std::string whyNot = test::enterPrivateMountNamespace();
  if (!whyNot.empty()) GTEST_SKIP() << "needs a private mount namespace: " << whyNot;
  test::SqliteFixture db(home_ / "kordo.sqlite");
  test::IngestTestServer server;
  const auto configFile = configFileURL(home_.path());
  writeConfig({{"token", "vth_e2e"}, {"apiUrl", server.baseUrl()}}, configFile);
  const std::string before = test::readFile(configFile);
  const auto runtime = home_ / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::string mounted = test::bindReadOnly(configFile.parent_path());
  if (!mounted.empty()) GTEST_SKIP() << mounted;

  std::map<std::string, std::string> environment = {{"HOME", home_.path().string()},
                                                    {"DISPLAY", display_->name()},
                                                    {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
                                                    {"XDG_RUNTIME_DIR", runtime.string()},
                                                    {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
                                                    {"TZ", "UTC"}};
  {
    test::ChildProcess tray({programs_.trayer, "--edge", "top", "--SetDockType", "true"},
                            {{"DISPLAY", display_->name()}}, home_ / "trayer.log");
    test::ChildProcess helper({test::helperBinary()}, environment, home_ / "helper.log");
    ASSERT_TRUE(server.waitForRequests(1, 30s)) << helper.log();
    EXPECT_EQ(server.requests()[0].authorization, "Bearer vth_e2e");
    std::this_thread::sleep_for(500ms);  // the lastSync write, which fails
    EXPECT_TRUE(helper.running()) << helper.log();
    EXPECT_EQ(helper.log().find("cannot start"), std::string::npos) << helper.log();
    EXPECT_EQ(helper.log().find("Sync failed"), std::string::npos) << helper.log();
    EXPECT_EQ(test::readFile(configFile), before);
    EXPECT_TRUE(std::filesystem::exists(runtime / "vantorel/helper.lock"));
    // --status looks for the lock where the tray app took it.
    const auto status = test::runProcess({test::helperBinary(), "--status"}, environment, 20s);
    EXPECT_NE(status.out.find("Tray app: running\n"), std::string::npos) << status.out;
    // It tells of the tray app's sync, which the configuration could not take, and why.
    const auto unrecorded = status.out.find("No sync recorded yet\nLast sync, not recorded: ");
    EXPECT_NE(unrecorded, std::string::npos) << status.out;
    EXPECT_NE(status.out.find(": daily 0, sleep 0, workouts 0 \u2014 ", unrecorded),
              std::string::npos)
        << status.out;
    EXPECT_NE(status.out.find("Read-only file system\nNew syncs cannot be recorded: "),
              std::string::npos)
        << status.out;
  }

  // A one-shot run succeeds with its usual line, and says on standard error what it could
  // not record.
  const auto once = test::runProcess({test::helperBinary(), "--sync-once"}, environment, 20s);
  EXPECT_EQ(once.exitCode, 0) << once.err;
  EXPECT_EQ(once.out, "Synced: daily 0, sleep 0, workouts 0\n");
  EXPECT_TRUE(once.err.starts_with("The sync could not be recorded: ")) << once.err;
  EXPECT_NE(once.err.find("Read-only file system"), std::string::npos) << once.err;

  // Without a runtime folder the lock falls back to the configuration folder, which cannot
  // be made owner-only here: the start fails and says why.
  environment.erase("XDG_RUNTIME_DIR");
  const auto fallback = test::runProcess({test::helperBinary()}, environment, 20s);
  EXPECT_EQ(fallback.exitCode, 1);
  EXPECT_EQ(fallback.err, "Vantorel Helper cannot start: Could not set the permissions of " +
                              configFile.parent_path().string() + ": Read-only file system\n");
  test::unmount(configFile.parent_path());
}

}  // namespace
}  // namespace vantorel
