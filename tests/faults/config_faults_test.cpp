// config.json under faults: a writer killed at random points, a full disk, a read-only
// directory, a directory in the file's place, and JSON nested 100,000 deep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "config/config.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/sync_sandbox.h"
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

TEST(ConfigFaults, WriterKilledAtRandomPointsLeavesAbsentOrCompleteFiles) {
  test::TempDir home;
  const auto file = configFileURL(home.path());
  std::mt19937 random(20261220);
  int completeFiles = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = round * 100000;; ++n) {
        try {
          writeConfig(generation(n), file);
        } catch (...) {
          ::_exit(3);
        }
      }
    }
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

  // The lastSync write fails too; the run succeeds all the same.
  if (!tmpfs) {
    // The real lastSync is shorter than the limit's room; make room for none.
    rlimit none = saved;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  EXPECT_EQ(performSync(sandbox.settings()), (SyncResult{5, 4, 3}));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  for (const auto& entry :
       std::filesystem::directory_iterator(sandbox.configFile().parent_path())) {
    const auto name = entry.path().filename();
    EXPECT_TRUE(name == "config.json" || name == "filler") << "left behind: " << name;
  }
  if (tmpfs) test::unmount(dotConfig);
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
  EXPECT_EQ(performSync(sandbox.settings()), (SyncResult{2, 0, 0}));
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);
  EXPECT_EQ(readConfig(sandbox.configFile())->at("token"), test::kSandboxToken);
  test::unmount(sandbox.configFile().parent_path());
}

TEST(ConfigFaults, DirectoryInPlaceOfTheFile) {
  test::SyncSandbox sandbox;
  std::filesystem::create_directories(sandbox.configFile() / "inner");
  EXPECT_FALSE(readConfig(sandbox.configFile()));
  EXPECT_ANY_THROW(writeConfig({{"token", "t"}}, sandbox.configFile()));
  EXPECT_TRUE(std::filesystem::is_directory(sandbox.configFile() / "inner"));
  for (const auto& entry :
       std::filesystem::directory_iterator(sandbox.configFile().parent_path())) {
    EXPECT_EQ(entry.path().filename(), "config.json") << "left behind";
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
