// The tray app under a full disk, a read-only configuration and a server that echoes the token.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "config/config.h"
#include "tests/support/fake_ui.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/sync_sandbox.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tray/app_delegate.h"

namespace vantorel {
namespace {

// A launched delegate whose launch run has finished.
struct Tray {
  explicit Tray(const SyncSettings& settings) : delegate(ui, settings) {
    delegate.launch();
    ui.runAll();
  }
  // Pastes `token` into the token dialog and runs what that starts.
  void saveToken(const std::string& token) {
    ui.responses.push_back({0, token});
    ui.choose("Configure Sync Token\u2026");
    ui.runAll();
  }
  test::FakeUi ui;
  AppDelegate delegate;
};

TEST(TrayFaults, FullDiskShowsCouldNotSaveTheTokenAndStartsNoSync) {
  std::string whyNoTmpfs = test::enterPrivateMountNamespace();
  test::SyncSandbox sandbox;
  const auto dotConfig = sandbox.home / ".config";
  std::filesystem::create_directories(dotConfig);
  if (whyNoTmpfs.empty()) whyNoTmpfs = test::mountTmpfs(dotConfig, 64 * 1024);
  test::IngestTestServer server;
  sandbox.configure(server.baseUrl());
  Tray tray(sandbox.settings());
  const std::size_t launchRequests = server.requests().size();
  const std::string before = test::readFile(sandbox.configFile());

  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  if (whyNoTmpfs.empty()) {
    test::fillFileSystem(dotConfig);
  } else {
    std::cerr << "no tmpfs (" << whyNoTmpfs << "): using RLIMIT_FSIZE\n";
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  // The longest token that the rule takes, so that the write needs the most room; a longer
  // one would be refused before anything is written.
  tray.saveToken("vth_new_" + std::string(4088, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);

  ASSERT_EQ(tray.ui.alerts.size(), 2u);  // the dialog, then the failure
  EXPECT_EQ(tray.ui.alerts[1].message, "Could not save the token");
  EXPECT_FALSE(tray.ui.alerts[1].informativeText.empty());
  EXPECT_EQ(tray.ui.alerts[1].informativeText.find("not a sync token"), std::string::npos)
      << "the write failed, not the token rule";
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);
  EXPECT_EQ(server.requests().size(), launchRequests);
  if (whyNoTmpfs.empty()) test::unmount(dotConfig);
}

TEST(TrayFaults, ReadOnlyConfigurationDirectoryShowsCouldNotSaveTheToken) {
  const std::string whyNot = test::enterPrivateMountNamespace();
  if (!whyNot.empty()) GTEST_SKIP() << "needs a private mount namespace: " << whyNot;
  test::SyncSandbox sandbox;
  test::IngestTestServer server;
  sandbox.configure(server.baseUrl());
  Tray tray(sandbox.settings());
  const std::string mounted = test::bindReadOnly(sandbox.configFile().parent_path());
  if (!mounted.empty()) GTEST_SKIP() << mounted;
  tray.saveToken("vth_other");
  ASSERT_EQ(tray.ui.alerts.size(), 2u);
  EXPECT_EQ(tray.ui.alerts[1].message, "Could not save the token");
  EXPECT_EQ(readConfig(sandbox.configFile())->at("token"), test::kSandboxToken);
  test::unmount(sandbox.configFile().parent_path());
}

TEST(TrayFaults, ASyncThatCannotBeRecordedStillShowsAsASuccessAndSaysWhy) {
  const std::string whyNot = test::enterPrivateMountNamespace();
  if (!whyNot.empty()) GTEST_SKIP() << "needs a private mount namespace: " << whyNot;
  test::SyncSandbox sandbox;
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":14,"sleep":14,"workouts":6}})"});
  sandbox.configure(server.baseUrl());
  const std::string mounted = test::bindReadOnly(sandbox.configFile().parent_path());
  if (!mounted.empty()) GTEST_SKIP() << mounted;
  Tray tray(sandbox.settings());
  const auto& line = *tray.ui.menu().items[1];
  EXPECT_TRUE(line.title().starts_with("Last sync <")) << line.title();
  EXPECT_TRUE(line.title().ends_with("> (not recorded) \u00b7 +14 days")) << line.title();
  EXPECT_NE(tray.ui.statusItem().toolTip.find("\nThe sync could not be recorded: "),
            std::string::npos)
      << tray.ui.statusItem().toolTip;
  EXPECT_NE(tray.ui.statusItem().toolTip.find("Read-only file system"), std::string::npos);
  EXPECT_FALSE(tray.ui.statusItem().alertMark());
  EXPECT_FALSE(tray.delegate.lastError());
  test::unmount(sandbox.configFile().parent_path());
}

TEST(TrayFaults, TokenEchoedByTheServerNeverReachesTheMenuOrAnAlert) {
  test::SyncSandbox sandbox;
  test::IngestTestServer server;
  server.setAnswer({500, std::string("bad token: ") + test::kSandboxToken, "text/plain"});
  sandbox.configure(server.baseUrl());
  Tray tray(sandbox.settings());
  tray.ui.choose("Sync Now");
  tray.ui.runAll();
  ASSERT_FALSE(tray.ui.alerts.empty());
  for (const auto& alert : tray.ui.alerts) {
    EXPECT_EQ(alert.informativeText.find(test::kSandboxToken), std::string::npos);
  }
  for (const auto& item : tray.ui.menu().items) {
    for (const auto& title : item->titles) {
      EXPECT_EQ(title.find(test::kSandboxToken), std::string::npos) << title;
    }
  }
  ASSERT_TRUE(tray.delegate.lastError());
  EXPECT_EQ(tray.delegate.lastError()->find(test::kSandboxToken), std::string::npos);
}

}  // namespace
}  // namespace vantorel
