// config.json under faults: writers killed or signalled at random points, stale temporary
// files, special and huge files in its place, a full disk, a read-only directory, a
// directory in the file's place, and JSON nested 100,000 deep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <set>

#include "config/config.h"
#include "config/pairing.h"
#include "config/settings.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/sync_sandbox.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// The n-th dictionary a writer stores; its size varies so that a torn write would show.
ConfigDictionary generation(int n) {
  return {{"token", "vth_gen"},
          {"n", n},
          {"pad", std::string(static_cast<std::size_t>(n % 64) * 97, 'p')}};
}

bool isSomeGeneration(const ConfigDictionary& config) {
  if (!config.contains("n") || !config["n"].is_number_integer()) return false;
  return config == generation(config["n"].get<int>());
}

// A child process that writes generation after generation of `file` until a signal ends
// it; it exits 3 when a write fails.
pid_t startWriterLoop(const std::filesystem::path& file, int firstGeneration) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would dump one
  for (int n = firstGeneration;; ++n) {
    try {
      writeConfig(generation(n), file);
    } catch (...) {
      ::_exit(3);
    }
  }
}

TEST(ConfigFaults, WriterKilledAtRandomPointsLeavesAbsentOrCompleteFiles) {
  test::TempDir home;
  const auto file = configFileURL(home.path());
  std::mt19937 random(20261220);
  int completeFiles = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = startWriterLoop(file, round * 100000);
    ASSERT_GE(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own: " << status;

    if (!std::filesystem::exists(file)) continue;  // killed before the first rename
    const std::string text = test::readFile(file);
    const auto config = readConfig(file);
    ASSERT_TRUE(config) << "round " << round << ": not valid JSON: " << text.substr(0, 200);
    EXPECT_TRUE(isSomeGeneration(*config)) << text.substr(0, 200);
    EXPECT_EQ(test::permissionBits(file), 0600u);
    ++completeFiles;
  }
  EXPECT_GT(completeFiles, 30);
}

// The names in `dir` that look like a writer's temporary file.
std::set<std::string> temporariesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.insert(name);
  }
  return names;
}

std::set<std::string> entriesOf(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A signal that ends the process by default, at a random point of a loop of writes: one
// that can be held back never leaves a temporary file (it holds the token); SIGKILL can, and
// the next write removes it.
TEST(ConfigFaults, SignalsAtRandomPointsOfWritesLeaveNoCopyOfTheToken) {
  test::TempDir home;
  const auto file = configFileURL(home.path());
  writeConfig(generation(0), file);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGKILL};
  std::mt19937 random(20270113);
  int leftByKill = 0;
  for (int round = 0; round < 200; ++round) {
    const int signal = signals[random() % std::size(signals)];
    const auto before = temporariesIn(file.parent_path());
    const pid_t child = startWriterLoop(file, round * 100000);
    ASSERT_GE(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "round " << round << ": the writer ended otherwise: " << status;
    const auto after = temporariesIn(file.parent_path());
    if (signal == SIGKILL) {
      leftByKill += after.size() > before.size();
      continue;
    }
    for (const auto& name : after) {
      EXPECT_TRUE(before.count(name))
          << "round " << round << ", signal " << signal << " left " << name;
    }
  }
  std::cerr << "temporary files left by SIGKILL: " << leftByKill << "\n";
  writeConfig(generation(1), file);
  EXPECT_EQ(entriesOf(file.parent_path()), (std::set<std::string>{"config.json", "config.lock"}));
  EXPECT_EQ(readConfig(file), generation(1));
}

TEST(ConfigFaults, StaleTemporaryFilesOfOursAreRemovedAndNothingElse) {
  test::TempDir home;
  const auto file = configFileURL(home.path());
  writeConfig({{"token", "vth_old"}}, file);
  const std::string temp = file.string() + ".tmp-";
  test::writeFile(temp + "Ab12yZ", R"({"token":"vth_stale_copy"})");
  const auto outside = home / "outside.json";
  test::writeFile(outside, "not ours to remove");
  std::filesystem::create_symlink(outside, temp + "Link01");
  std::filesystem::create_directory(temp + "Dir001");
  ASSERT_EQ(::mkfifo((temp + "Fifo01").c_str(), 0600), 0);
  test::writeFile(temp + "short", "");
  test::writeFile(file.string() + ".tmp", "");
  test::writeFile(file.parent_path() / "other.json.tmp-Ab12yZ", "");
  std::set<std::string> kept = {"config.json",
                                "config.lock",
                                "config.json.tmp-Link01",
                                "config.json.tmp-Dir001",
                                "config.json.tmp-Fifo01",
                                "config.json.tmp-short",
                                "config.json.tmp",
                                "other.json.tmp-Ab12yZ"};
  if (::geteuid() == 0) {  // only root can make a file that belongs to someone else
    test::writeFile(temp + "Other1", "another user's");
    ASSERT_EQ(::chown((temp + "Other1").c_str(), 65534, 65534), 0);
    kept.insert("config.json.tmp-Other1");
  }

  storePairedToken(file, "vth_new", "https://vantorel.example");
  EXPECT_EQ(entriesOf(file.parent_path()), kept);
  EXPECT_EQ(test::readFile(outside), "not ours to remove");
  EXPECT_TRUE(std::filesystem::is_symlink(temp + "Link01"));
  EXPECT_EQ(readConfig(file)->at("token"), "vth_new");
}

// Whether readConfig(file) returns nullopt, asked in a child that SIGALRM ends after three
// seconds, so that a read that blocks or never ends fails the test instead of hanging it.
::testing::AssertionResult readsAsAbsentAtOnce(const std::filesystem::path& file) {
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    ::alarm(3);
    ::_exit(readConfig(file) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  if (WIFSIGNALED(status)) {
    return ::testing::AssertionFailure() << "the read did not return: signal " << WTERMSIG(status);
  }
  return ::testing::AssertionFailure() << "it read as a configuration";
}

TEST(ConfigFaults, SpecialAndHugeFilesReadAsAbsentAtOnceAndATokenSaveReplacesThem) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& file, const test::TempDir& home)> make;
  } cases[] = {
      {"FIFO", [](const auto& file, const auto&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"link to a FIFO",
       [](const auto& file, const auto& home) {
         ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
         std::filesystem::create_symlink(home / "fifo", file);
       }},
      {"link to /dev/zero",
       [](const auto& file, const auto&) { std::filesystem::create_symlink("/dev/zero", file); }},
      {"link to /dev/urandom",
       [](const auto& file, const auto&) {
         std::filesystem::create_symlink("/dev/urandom", file);
       }},
      {"2 GiB sparse file",
       [](const auto& file, const auto&) {
         const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
         ::close(fd);
       }},
  };
  for (const auto& c : cases) {
    test::SyncSandbox sandbox;
    const auto file = sandbox.configFile();
    std::filesystem::create_directories(file.parent_path());
    c.make(file, sandbox.home);
    ASSERT_TRUE(readsAsAbsentAtOnce(file)) << c.name;
    // The run ends with the no-token message instead of waiting; in the tray a waiting run
    // would hold back every later one.
    EXPECT_EQ(test::SyncSandbox::failure(sandbox.settings()),
              "No sync token configured. Use Configure Sync Token\u2026 first.")
        << c.name;
    storePairedToken(file, "vth_after", "https://vantorel.example");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << c.name;
    EXPECT_EQ(readConfig(file)->at("token"), "vth_after") << c.name;
  }
}

TEST(ConfigDiskFull, OldFileStaysAndTheSyncStillSucceeds) {
  // A small tmpfs over ~/.config where mounts are allowed; else a file-size limit, which
  // fails the same write() calls with EFBIG instead of ENOSPC.
  std::string whyNoTmpfs = test::enterPrivateMountNamespace();
  test::SyncSandbox sandbox;
  const auto dotConfig = sandbox.home / ".config";
  std::filesystem::create_directories(dotConfig);
  if (whyNoTmpfs.empty()) whyNoTmpfs = test::mountTmpfs(dotConfig, 64 * 1024);
  const bool tmpfs = whyNoTmpfs.empty();
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":5,"sleep":4,"workouts":3}})"});
  sandbox.configure(server.baseUrl());
  const std::string before = test::readFile(sandbox.configFile());

  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  if (tmpfs) {
    test::fillFileSystem(dotConfig);
  } else {
    std::cerr << "no tmpfs (" << whyNoTmpfs << "): using RLIMIT_FSIZE\n";
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = before.size() + 64;  // room for this file, not for a longer one
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  auto changed = *readConfig(sandbox.configFile());
  changed["token"] = "vth_new_" + std::string(8192, 'n');
  EXPECT_ANY_THROW(writeConfig(changed, sandbox.configFile()));
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);

  // The lastSync write fails too; the run succeeds all the same, and says it was not recorded.
  if (!tmpfs) {
    // The real lastSync is shorter than the limit's room; make room for none.
    rlimit none = saved;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  const SyncResult result = performSync(sandbox.settings());
  EXPECT_EQ((SyncResult{result.daily, result.sleep, result.workouts}), (SyncResult{5, 4, 3}));
  EXPECT_TRUE(result.recordError.has_value());
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  for (const auto& entry :
       std::filesystem::directory_iterator(sandbox.configFile().parent_path())) {
    const auto name = entry.path().filename();
    EXPECT_TRUE(name == "config.json" || name == "config.lock" || name == "filler")
        << "left behind: " << name;
  }
  if (tmpfs) test::unmount(dotConfig);
}

// Each failed save over an unusable file leaves the file as it was and no kept copy: saves
// retried on a full disk must not pile up "-2", "-3" … copies that no message names.
TEST(ConfigDiskFull, FailedTokenSavesOverAnUnusableFileKeepNoCopies) {
  std::string whyNot = test::enterPrivateMountNamespace();
  test::TempDir home;
  const auto dotConfig = home / ".config";
  std::filesystem::create_directories(dotConfig);
  if (whyNot.empty()) whyNot = test::mountTmpfs(dotConfig, 64 * 1024);
  if (!whyNot.empty()) GTEST_SKIP() << "needs a tmpfs to fill: " << whyNot;
  const auto file = configFileURL(home.path());
  const struct {
    const char* name;
    std::string text;
    uid_t owner;  // another user's file is renamed aside, the user's own one linked
  } cases[] = {
      {"the user's own", R"({"token":"vth_old",)", ::geteuid()},
      {"another user's", R"({"token":"vth_other",)", 4242},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(file.parent_path());
    std::filesystem::remove(dotConfig / "filler");
    test::writeFile(file, c.text);
    if (c.owner != ::geteuid() && ::chown(file.c_str(), c.owner, c.owner) != 0) continue;
    test::fillFileSystem(dotConfig);
    for (int attempt = 1; attempt <= 3; ++attempt) {
      EXPECT_THROW(storePairedToken(file, "vth_" + std::string(8192, 'n'), "https://x.example"),
                   std::system_error)
          << c.name << ", attempt " << attempt;
    }
    EXPECT_EQ(entriesOf(file.parent_path()), (std::set<std::string>{"config.json", "config.lock"}))
        << c.name;
    EXPECT_EQ(test::readFile(file), c.text) << c.name;
  }
  test::unmount(dotConfig);
}

TEST(ConfigReadOnly, DirectoryThatCannotBeWrittenKeepsTheFile) {
  const std::string whyNot = test::enterPrivateMountNamespace();
  if (!whyNot.empty()) GTEST_SKIP() << "needs a private mount namespace: " << whyNot;
  test::SyncSandbox sandbox;
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":2}})"});
  sandbox.configure(server.baseUrl());
  const std::string before = test::readFile(sandbox.configFile());
  // Permissions do not stop root, and the writer would chmod its own directory back to
  // 0700 anyway; a read-only mount stops everyone.
  const std::string mounted = test::bindReadOnly(sandbox.configFile().parent_path());
  if (!mounted.empty()) GTEST_SKIP() << mounted;

  auto changed = *readConfig(sandbox.configFile());
  changed["token"] = "vth_other";
  EXPECT_ANY_THROW(writeConfig(changed, sandbox.configFile()));
  // The service took the upload: a success, which says that it was not recorded, and why,
  // and leaves a note of it where it can.
  test::TempDir runtime;
  SyncSettings settings = sandbox.settings();
  settings.unrecordedNote = runtime / "vantorel/unrecorded-sync.json";
  const SyncResult result = performSync(settings);
  EXPECT_EQ(result.daily, 2);
  ASSERT_TRUE(result.recordError.has_value());
  EXPECT_NE(result.recordError->reason.find("Read-only file system"), std::string::npos)
      << result.recordError->reason;
  EXPECT_LE(std::abs(result.recordError->at - std::time(nullptr)), 5);
  const auto note = readUnrecordedSync(settings.unrecordedNote, settings.configFile);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->lastSync.at, result.recordError->at);
  EXPECT_EQ(note->reason, result.recordError->reason);
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);
  EXPECT_EQ(readConfig(sandbox.configFile())->at("token"), test::kSandboxToken);
  test::unmount(sandbox.configFile().parent_path());
  // Recorded again: the note goes.
  EXPECT_FALSE(performSync(settings).recordError);
  EXPECT_FALSE(std::filesystem::exists(settings.unrecordedNote));
}

// One runtime folder, two configurations (two HOMEs of one user): a note tells only of its
// own configuration's sync, and only that configuration's recorded success takes it away.
TEST(ConfigFaults, TheNoteOfAnUnrecordedSyncBelongsToItsConfiguration) {
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":1}})"});
  test::SyncSandbox mine;
  test::SyncSandbox other;
  mine.configure(server.baseUrl());
  other.configure(server.baseUrl());
  test::TempDir runtime;
  const auto noteFile = runtime / "vantorel/unrecorded-sync.json";
  writeUnrecordedSync(noteFile, mine.configFile(), 1700000000, 4, 5, 6, "why not");
  const auto note = readUnrecordedSync(noteFile, mine.configFile());
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->lastSync.at, 1700000000);
  EXPECT_EQ(note->reason, "why not");
  EXPECT_FALSE(readUnrecordedSync(noteFile, other.configFile()));

  SyncSettings otherSettings = other.settings();
  otherSettings.unrecordedNote = noteFile;
  EXPECT_FALSE(performSync(otherSettings).recordError);
  EXPECT_TRUE(readUnrecordedSync(noteFile, mine.configFile())) << "another HOME's success";

  SyncSettings mySettings = mine.settings();
  mySettings.unrecordedNote = noteFile;
  EXPECT_FALSE(performSync(mySettings).recordError);
  EXPECT_FALSE(std::filesystem::exists(noteFile));
}

TEST(ConfigFaults, DirectoryInPlaceOfTheFile) {
  test::SyncSandbox sandbox;
  std::filesystem::create_directories(sandbox.configFile() / "inner");
  EXPECT_FALSE(readConfig(sandbox.configFile()));
  EXPECT_ANY_THROW(writeConfig({{"token", "t"}}, sandbox.configFile()));
  EXPECT_TRUE(std::filesystem::is_directory(sandbox.configFile() / "inner"));
  for (const auto& entry :
       std::filesystem::directory_iterator(sandbox.configFile().parent_path())) {
    const auto name = entry.path().filename();
    EXPECT_TRUE(name == "config.json" || name == "config.lock") << "left behind: " << name;
  }
  EXPECT_EQ(test::SyncSandbox::failure(sandbox.settings()),
            "No sync token configured. Use Configure Sync Token\u2026 first.");
}

TEST(DeepJson, HundredThousandBracketsInConfigAndAnswer) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  test::SyncSandbox sandbox;
  test::IngestTestServer server;
  for (const std::string& text : {deep, R"({"token":"t","x":)" + deep + "}"}) {
    test::writeFile(sandbox.configFile(), text);
    EXPECT_FALSE(readConfig(sandbox.configFile()));
    EXPECT_EQ(test::SyncSandbox::failure(sandbox.settings()),
              "No sync token configured. Use Configure Sync Token\u2026 first.");
  }
  // A token save starts from an empty dictionary and replaces the unreadable file.
  ConfigDictionary saved = readConfig(sandbox.configFile()).value_or(ConfigDictionary::object());
  saved["token"] = test::kSandboxToken;
  saved["apiUrl"] = server.baseUrl();
  writeConfig(saved, sandbox.configFile());

  server.setAnswer({200, deep});
  EXPECT_EQ(performSync(sandbox.settings()), SyncResult{});
  server.setAnswer({200, R"({"inserted":)" + deep + "}"});
  EXPECT_EQ(performSync(sandbox.settings()), SyncResult{});
  server.setAnswer({500, deep, "text/plain"});
  EXPECT_EQ(test::SyncSandbox::failure(sandbox.settings()),
            "Server returned HTTP 500. " + std::string(160, '['));
}

}  // namespace
}  // namespace vantorel
