// Two writers of config.json at once: a token save and a lastSync record, each paused
// between its read and its write, in one process (the tray) and across two processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "config/config.h"
#include "config/config_test_hook.h"
#include "config/pairing.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_ui.h"
#include "tests/support/sync_sandbox.h"
#include "tests/support/test_server.h"
#include "tray/app_delegate.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using for_testing::ConfigWriteStage;

constexpr const char* kCounts = R"({"inserted":{"daily":1,"sleep":0,"workouts":0}})";

// The writers' hook for the life of one test.
class WriteHook {
 public:
  explicit WriteHook(std::function<void(ConfigWriteStage)> hook) {
    for_testing::setConfigWriteHook(std::move(hook));
  }
  ~WriteHook() { for_testing::setConfigWriteHook({}); }
  WriteHook(const WriteHook&) = delete;
  WriteHook& operator=(const WriteHook&) = delete;
};

// Holds the first writer that has read the file until a second writer is seen waiting for
// the lock, or until release() for code where nothing waits.
class PauseFirstReader {
 public:
  void operator()(ConfigWriteStage stage) {
    std::unique_lock lock(mutex_);
    if (stage == ConfigWriteStage::kLockBusy) {
      released_ = true;
      changed_.notify_all();
      return;
    }
    if (paused_) return;
    paused_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, 20s, [this] { return released_; });
  }
  bool waitUntilPaused() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [this] { return paused_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;    // guarded by mutex_
  bool released_ = false;  // guarded by mutex_
};

// The pairing details and the lastSync record all survive, with the new token.
void expectBothUpdates(const std::filesystem::path& file) {
  const auto config = readConfig(file);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->at("token"), "vth_new");
  EXPECT_TRUE(config->contains("lastSync")) << config->dump();
  EXPECT_EQ(config->value("deviceName", ""), "Vantorel Strap");
  EXPECT_TRUE(config->contains("pairedAt"));
  EXPECT_EQ(config->value("keep", nlohmann::json()), nlohmann::json({{"me", true}}));
}

// A sandbox whose configuration holds "vth_old" and the address of a loopback server that
// accepts every upload; the first writer that reads the configuration is paused.
class ConfigRace : public ::testing::Test {
 protected:
  ConfigRace() {
    server.setAnswer({200, kCounts});
    sandbox.configure(server.baseUrl(), "vth_old");
  }

  test::SyncSandbox sandbox;
  test::IngestTestServer server;
  PauseFirstReader pause;
  const WriteHook hook{[this](ConfigWriteStage stage) { pause(stage); }};
};

// The tray: the worker's run has its answer and has read the configuration for lastSync;
// the token dialog saves a new token on the main thread before the worker writes.
TEST_F(ConfigRace, TokenSavedInTheTrayWhileTheRunRecordsLastSyncIsKept) {
  test::FakeUi ui;
  AppDelegate delegate(ui, sandbox.settings());
  delegate.launch();
  std::thread worker([&] { ui.runBackground(); });
  const bool paused = pause.waitUntilPaused();
  EXPECT_TRUE(paused) << "the run never reached its lastSync write";
  if (paused) {
    ui.responses.push_back({0, "vth_new"});
    delegate.configureToken();  // waits for the worker's write, then saves
  }
  pause.release();
  worker.join();
  ui.drainMain();
  if (!paused) return;

  expectBothUpdates(sandbox.configFile());
  EXPECT_EQ(ui.alerts.size(), 1u) << "the save failed: " << ui.alerts.back().informativeText;
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].authorization, "Bearer vth_old");
  EXPECT_FALSE(delegate.syncing());
  delegate.syncNowAction();
  ui.runAll();
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].authorization, "Bearer vth_new");
}

// Another process has read the configuration to record lastSync; the token is saved here
// before that process writes.
TEST(ConfigRaceAcrossProcesses, TokenSavedWhileAnotherProcessRecordsLastSyncIsKept) {
  test::SyncSandbox sandbox;
  sandbox.configure("https://api.vantorel.example", "vth_old");
  const auto file = sandbox.configFile();
  int paused[2], go[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    ::close(paused[0]);
    ::close(go[1]);
    for_testing::setConfigWriteHook([&](ConfigWriteStage stage) {
      if (stage != ConfigWriteStage::kRead) return;
      char byte = 'p';
      if (::write(paused[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) < 0) ::_exit(4);
    });
    try {
      const bool written = updateConfig(
          file,
          [](std::optional<ConfigDictionary> config) {
            if (config) (*config)["lastSync"] = {{"at", "2026-01-01T00:00:00Z"}};
            return config;
          },
          5s);
      ::_exit(written ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  ::close(paused[1]);
  ::close(go[0]);
  char byte = 0;
  ASSERT_EQ(::read(paused[0], &byte, 1), 1) << "the other process never read the file";
  {
    const WriteHook hook([&](ConfigWriteStage stage) {
      if (stage == ConfigWriteStage::kLockBusy) {
        EXPECT_EQ(::write(go[1], "g", 1), 1);
      }
    });
    storePairedToken(file, "vth_new", "https://vantorel.example");
  }
  ::close(go[1]);  // lets the other process go on where nothing waited for it
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(paused[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  expectBothUpdates(file);
  EXPECT_EQ(readConfig(file)->at("apiUrl"), "https://api.vantorel.example");
}

// The built helper's --sync-once run gets its answer while a token save here holds the lock
// between its read and its write: the run's lastSync record waits and lands afterwards.
TEST_F(ConfigRace, OneShotRunRecordsLastSyncAfterATokenSaveInProgress) {
  std::thread save([&] { storePairedToken(sandbox.configFile(), "vth_new", "https://x.example"); });
  const bool paused = pause.waitUntilPaused();
  EXPECT_TRUE(paused);

  auto oneShot = std::async(std::launch::async, [&] {
    return test::runProcess({test::helperBinary(), "--sync-once"},
                            {{"HOME", sandbox.home.path().string()},
                             {"VANTOREL_LOCAL_DB_PATH", sandbox.db.path().string()},
                             {"TZ", "Europe/Berlin"}},
                            60s);
  });
  // Once the answer is out, the run goes straight to its lastSync write; it then waits for
  // the lock, for up to a few seconds, while this save still holds it.
  EXPECT_TRUE(server.waitForRequests(1, 30s));
  std::this_thread::sleep_for(500ms);
  pause.release();
  save.join();
  const test::ProcessResult result = oneShot.get();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Synced: daily 1, sleep 0, workouts 0\n");
  expectBothUpdates(sandbox.configFile());
}

// A writer that keeps the lock (a stuck process) costs the run its lastSync record after a
// few seconds, never the run itself; the run says that it went unrecorded.
TEST_F(ConfigRace, LastSyncIsSkippedWhenTheLockStaysTaken) {
  const std::string before = test::readFile(sandbox.configFile());
  const int other = ::open(configLockFile(sandbox.configFile()).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const SyncResult result = performSync(sandbox.settings());
  EXPECT_EQ((SyncResult{result.daily, result.sleep, result.workouts}), (SyncResult{1, 0, 0}));
  ASSERT_TRUE(result.recordError.has_value());
  EXPECT_FALSE(result.recordError->reason.empty());
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);
  ::close(other);
}

}  // namespace
}  // namespace vantorel
