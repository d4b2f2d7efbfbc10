// The built helper's tray launch without a display: one tray instance per user, and one-shot
// runs that are never blocked by it.
#include <gtest/gtest.h>

#include "config/config.h"
#include "config/instance_lock.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

TEST(TrayLaunch, ASecondInstanceExitsAtOnceAndOneShotStillRuns) {
  test::TempDir home;
  test::SqliteFixture db(home / "kordo.sqlite");
  test::IngestTestServer server;
  const auto configFile = configFileURL(home.path());
  writeConfig({{"token", "vth_x"}, {"apiUrl", server.baseUrl()}}, configFile);
  const std::map<std::string, std::string> env = {{"HOME", home.path().string()},
                                                  {"VANTOREL_LOCAL_DB_PATH", db.path().string()}};

  auto running = InstanceLock::acquireFirst(instanceLockFiles(configFile));  // "the first instance"
  ASSERT_TRUE(running.has_value());
  // The same user from a launcher with a runtime folder and from one without (a cron job,
  // `su -l`): one lock for both.
  const auto runtime = home / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  for (const bool withRuntime : {false, true}) {
    auto environment = env;
    if (withRuntime) environment["XDG_RUNTIME_DIR"] = runtime.string();
    const auto second = test::runProcess({test::helperBinary()}, environment);
    EXPECT_EQ(second.exitCode, 1) << withRuntime;
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("--sync-once"), std::string::npos);
    EXPECT_LT(second.elapsed, std::chrono::seconds(5));
    const auto status = test::runProcess({test::helperBinary(), "--status"}, environment);
    EXPECT_NE(status.out.find("Tray app: running\n"), std::string::npos) << status.out;
  }

  const auto oneShot = test::runProcess({test::helperBinary(), "--sync-once"}, env);
  EXPECT_EQ(oneShot.exitCode, 0) << oneShot.err;
  EXPECT_EQ(server.requests().size(), 1u);

  running.reset();
  const auto alone = test::runProcess({test::helperBinary()}, env);
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.err.find("already running"), std::string::npos);
  EXPECT_NE(alone.err.find("no graphical session"), std::string::npos) << alone.err;
}

}  // namespace
}  // namespace vantorel
