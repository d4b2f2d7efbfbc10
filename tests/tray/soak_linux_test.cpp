// Thousands of tray-app sync runs against a loopback server: nothing leaks, nothing is lost.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "tests/support/fake_ui.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tray/app_delegate.h"

namespace vantorel {
namespace {

std::size_t entriesIn(const char* directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++count;
  }
  return count;
}

TEST(Soak, FiveThousandRunsKeepThreadsFilesTokenAndLastSync) {
  constexpr int kRuns = 5000;
  test::TempDir home;
  test::SqliteFixture db(home / "kordo.sqlite");
  db.exec("INSERT INTO workout VALUES (1797721200, 1797724800, 'Run', 500, 140, 170, 60, 8000);");
  test::IngestTestServer server;
  const test::ServerAnswer ok(200, R"({"inserted":{"daily":1,"sleep":0,"workouts":1}})");

  SyncSettings settings;
  settings.configFile = configFileURL(home.path());
  settings.defaultApiUrl = server.baseUrl();
  const std::string dbPath = db.path().string();
  settings.storeOptions = [dbPath] {
    return LocalStoreOptions{dbPath, zoneNamed("Europe/Berlin"), [] { return 1797768000.0; }};
  };
  writeConfig({{"token", "vth_0"}, {"apiUrl", server.baseUrl()}}, settings.configFile);

  test::FakeUi ui;
  AppDelegate delegate(ui, settings);
  delegate.launch();
  ui.runAll();

  std::string token = "vth_0";
  std::size_t threads = 0, files = 0;
  int failures = 0, saves = 0;
  for (int i = 1; i <= kRuns; ++i) {
    const bool fail = i % 7 == 3;
    server.setAnswer(fail ? test::ServerAnswer(503, "busy", "text/plain") : ok);
    if (i % 11 == 5) {
      token = "vth_" + std::to_string(i);
      ui.responses.push_back({0, "  " + token + "\n"});
      ui.choose("Configure Sync Token\u2026");  // saves, then starts a manual run
      ++saves;
    } else if (i % 2 == 0) {
      ui.fireTimers();
    } else {
      ui.choose("Sync Now");
    }
    ui.runAll();
    ASSERT_FALSE(delegate.syncing()) << "run " << i;
    ASSERT_TRUE(ui.item("Sync Now").enabled);
    const auto config = readConfig(settings.configFile);
    ASSERT_TRUE(config) << "run " << i;
    ASSERT_EQ((*config)["token"], token) << "run " << i;
    ASSERT_TRUE(config->contains("lastSync")) << "run " << i;
    if (fail) {
      ++failures;
      ASSERT_EQ(delegate.lastError(), "Server returned HTTP 503. busy") << "run " << i;
    } else {
      ASSERT_FALSE(delegate.lastError()) << "run " << i;
    }
    if (i == 100) {  // after warm-up: the server's and libraries' own threads exist by now
      threads = entriesIn("/proc/self/task");
      files = entriesIn("/proc/self/fd");
    }
  }
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kRuns) + 1);  // + the launch run
  EXPECT_GT(failures, 0);
  EXPECT_GT(saves, 0);
  // No transfer thread or connection outlives its run.
  EXPECT_LE(entriesIn("/proc/self/task"), threads);
  EXPECT_LE(entriesIn("/proc/self/fd"), files + 2);
}

}  // namespace
}  // namespace vantorel
