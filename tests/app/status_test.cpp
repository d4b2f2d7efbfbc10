// The built helper's --status: its report, its exit status as a gate, and that it only reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>

#include "base/iso_time.h"
#include "config/config.h"
#include "config/instance_lock.h"
#include "config/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::ProcessResult;

constexpr const char* kToken = "vth_status_secret_41";

class Status : public ::testing::Test {
 protected:
  Status() : db_(database()) {}

  // With VANTOREL_LOCAL_DB_PATH set to `dbPath`, or unset.
  ProcessResult run(const std::optional<std::string>& dbPath) {
    std::map<std::string, std::string> environment = {{"HOME", home_.path().string()},
                                                      {"LC_ALL", "en_US.UTF-8"}};
    if (dbPath) environment["VANTOREL_LOCAL_DB_PATH"] = *dbPath;
    return test::runProcess({test::helperBinary(), "--status"}, environment, 20s);
  }
  ProcessResult run() { return run(database().string()); }
  std::filesystem::path database() const { return scratch_ / "kordo.sqlite"; }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }
  // The report's line that begins with `label`, or "(none)".
  static std::string line(const std::string& out, const std::string& label) {
    for (std::size_t at = 0; at < out.size();) {
      const auto end = out.find('\n', at);
      const std::string text = out.substr(at, end - at);
      if (text.rfind(label, 0) == 0) return text;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return "(none)";
  }

  test::TempDir home_;
  test::TempDir scratch_;
  test::SqliteFixture db_;
};

TEST_F(Status, AWorkingSetUpReportsEverythingAndPasses) {
  const std::int64_t fiveMinutesAgo = std::time(nullptr) - 300;
  writeConfig({{"token", kToken},
               {"apiUrl", "https://api.vantorel.example/"},
               {"lastSync",
                {{"at", isoFromEpoch(fiveMinutesAgo)},
                 {"inserted", {{"daily", 12}, {"sleep", 3}, {"workouts", 0}}}}}},
              configFile());
  const ProcessResult result = run();
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(line(result.out, "Token:"), "Token: configured");
  EXPECT_EQ(line(result.out, "API URL:"), "API URL: https://api.vantorel.example");
  EXPECT_EQ(line(result.out, "Database:"),
            "Database: " + database().string() + " (exists, from VANTOREL_LOCAL_DB_PATH)");
  EXPECT_EQ(line(result.out, "Last sync:"), "Last sync: " + isoFromEpoch(fiveMinutesAgo) +
                                                " (5 min. ago): daily 12, sleep 3, workouts 0");
  EXPECT_EQ(line(result.out, "Tray app:"), "Tray app: not running");
  EXPECT_EQ(result.out.find(kToken), std::string::npos);
}

TEST_F(Status, TheRelativePhraseIsEnglishWhereTheLocaleHasNone) {
  const std::int64_t fiveMinutesAgo = std::time(nullptr) - 300;
  writeConfig({{"token", kToken}, {"lastSync", {{"at", isoFromEpoch(fiveMinutesAgo)}}}},
              configFile());
  const std::map<std::string, std::string> locales[] = {
      {},
      {{"LANG", ""}},
      {{"LANG", "eo"}},
      {{"LANG", "nds_DE.UTF-8"}},
      {{"LC_ALL", "an_ES.UTF-8"}},
      {{"LANG", "csb_PL.UTF-8"}},
  };
  for (const auto& locale : locales) {
    std::map<std::string, std::string> environment = locale;
    environment["HOME"] = home_.path().string();
    environment["VANTOREL_LOCAL_DB_PATH"] = database().string();
    const ProcessResult result =
        test::runProcess({test::helperBinary(), "--status"}, environment, 20s);
    EXPECT_EQ(line(result.out, "Last sync:"),
              "Last sync: " + isoFromEpoch(fiveMinutesAgo) + " (5 min. ago)")
        << (locale.empty() ? "no locale" : locale.begin()->second);
  }
}

TEST_F(Status, AnEmptyHomeFailsTheGateAndStaysEmpty) {
  const ProcessResult result = run(std::nullopt);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(line(result.out, "Token:").rfind("Token: not configured", 0), 0u) << result.out;
  EXPECT_EQ(line(result.out, "API URL:"), "API URL: https://vantorel.example");
  const std::string defaultPath =
      (home_.path() /
       "Library/Containers/com.pulsedock.recorder/Data/Library/Application "
       "Support/Pulsedock/kordo.sqlite")
          .string();
  EXPECT_EQ(line(result.out, "Database:"),
            "Database: " + defaultPath +
                " (missing, the built-in path; VANTOREL_LOCAL_DB_PATH replaces it) \u2014 No local "
                "health database found at " +
                defaultPath + ".");
  EXPECT_EQ(line(result.out, "No sync"), "No sync recorded yet");
  EXPECT_EQ(line(result.out, "Tray app:"), "Tray app: not running");
  // Reading only: no configuration directory, no lock file.
  EXPECT_TRUE(std::filesystem::is_empty(home_.path()));
}

TEST_F(Status, EachObstacleToASyncFailsTheGate) {
  const struct {
    const char* name;
    nlohmann::json config;
    bool databaseExists;
    std::string label, expected;  // the line that names the obstacle
  } cases[] = {
      {"no database", {{"token", kToken}}, false, "Database:", " (missing"},
      {"token not text", {{"token", 42}}, true, "Token:", "Token: not configured"},
      {"empty token", {{"token", ""}}, true, "Token:", "Token: not configured"},
      {"control character",
       {{"token", std::string(kToken) + "\n"}},
       true,
       "Token:",
       "Token: configured, but it contains control characters"},
      {"plain HTTP elsewhere",
       {{"token", kToken}, {"apiUrl", "http://api.vantorel.example"}},
       true,
       "API URL:",
       "API URL: http://api.vantorel.example \u2014 The API URL must use HTTPS (or localhost)."},
      {"HTTPS without a host",
       {{"token", kToken}, {"apiUrl", "https://"}},
       true,
       "API URL:",
       "API URL: https: \u2014 The API URL has no host."},
  };
  for (const auto& c : cases) {
    writeConfig(c.config, configFile());
    const std::string before = test::readFile(configFile());
    const ProcessResult result =
        run(c.databaseExists ? database().string() : (scratch_ / "absent").string());
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_NE(line(result.out, c.label).find(c.expected), std::string::npos)
        << c.name << ": " << result.out;
    EXPECT_EQ(result.out.find(kToken), std::string::npos) << c.name;
    EXPECT_EQ(test::readFile(configFile()), before) << c.name;
  }
}

// The token line advises --set-token only where a save can replace the file; where it
// cannot, it names what stands in the way, and the save indeed fails.
TEST_F(Status, AdvisesStoringATokenOnlyWhereASaveCanWork) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& file)> make;
    std::string advice;  // inside the parentheses of the token line
  } cases[] = {
      {"not JSON", [](const auto& file) { test::writeFile(file, "{"); },
       "store one with vantorel-helper --set-token"},
      {"a directory in its place",
       [](const auto& file) { std::filesystem::create_directories(file / "inner"); },
       "vantorel-helper --set-token cannot store one until that is fixed: a directory is in the "
       "place of CONFIG"},
      {"a file in place of .config",
       [](const auto& file) { test::writeFile(file.parent_path().parent_path(), "x"); },
       "vantorel-helper --set-token cannot store one until that is fixed: HOME/.config is not a "
       "directory"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(home_ / ".config");
    c.make(configFile());
    std::string advice = c.advice;
    for (const auto& [name, value] : {std::pair{std::string("CONFIG"), configFile().string()},
                                      std::pair{std::string("HOME"), home_.path().string()}}) {
      if (const auto at = advice.find(name); at != std::string::npos)
        advice.replace(at, name.size(), value);
    }
    const ProcessResult result = run();
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(line(result.out, "Token:"), "Token: not configured (" + advice + ")")
        << c.name << ": " << result.out;
    const bool advised = advice.rfind("store one with", 0) == 0;
    const ProcessResult saved = test::runProcess(
        {"/bin/sh", "-c", "echo vth_new | \"$0\" --set-token", test::helperBinary()},
        {{"HOME", home_.path().string()}});
    EXPECT_EQ(saved.exitCode == 0, advised) << c.name << ": " << saved.err;
  }
}

// --status judges the database with a sync's own read: where a sync fails, it fails too, and
// shows the sync's message.
TEST_F(Status, TheDatabaseIsJudgedAsASyncJudgesIt) {
  writeConfig(
      {{"token", kToken}, {"apiUrl", "http://127.0.0.1:" + std::to_string(test::unusedPort())}},
      configFile());
  const auto path = scratch_ / "recorder";
  const struct {
    const char* name;
    std::function<void()> make;
    const char* exists;
  } cases[] = {
      {"missing", [] {}, "missing"},
      {"a directory", [&] { std::filesystem::create_directory(path); }, "exists"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "exists"},
      {"not a database", [&] { test::writeFile(path, std::string(8192, 'x')); }, "exists"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(path);
    c.make();
    const std::map<std::string, std::string> environment = {
        {"HOME", home_.path().string()}, {"VANTOREL_LOCAL_DB_PATH", path.string()}};
    const ProcessResult sync =
        test::runProcess({test::helperBinary(), "--sync-once"}, environment, 20s);
    ASSERT_EQ(sync.exitCode, 1) << c.name;
    const std::string prefix = "Sync failed: ";
    ASSERT_EQ(sync.err.rfind(prefix, 0), 0u) << c.name << ": " << sync.err;
    const std::string message = sync.err.substr(prefix.size(), sync.err.size() - prefix.size() - 1);
    const ProcessResult status = run(path.string());
    EXPECT_EQ(status.exitCode, 1) << c.name;
    EXPECT_EQ(line(status.out, "Database:"), "Database: " + path.string() + " (" + c.exists +
                                                 ", from VANTOREL_LOCAL_DB_PATH) \u2014 " + message)
        << c.name;
  }
}

TEST_F(Status, LastSyncTextsForOddRecords) {
  const struct {
    nlohmann::json lastSync;
    std::string expected;
  } cases[] = {
      {nullptr, "No sync recorded yet"},
      {{{"inserted", {{"daily", 1}}}}, "No sync recorded yet"},
      {{{"at", "2024-03-09 08:00"}, {"inserted", {{"daily", 1}, {"sleep", 2}, {"workouts", 3}}}},
       "Last sync: recorded, at a time that cannot be read: daily 1, sleep 2, workouts 3"},
      {{{"at", "2024-03-09T08:00:00Z"}, {"inserted", {{"daily", 2.0}, {"sleep", "x"}}}},
       "Last sync: 2024-03-09T08:00:00Z ("},
      {{{"at", "2024-03-09T08:00:00Z"}}, "Last sync: 2024-03-09T08:00:00Z ("},
  };
  for (const auto& c : cases) {
    writeConfig({{"token", kToken}, {"lastSync", c.lastSync}}, configFile());
    const ProcessResult result = run();
    EXPECT_EQ(result.exitCode, 0) << c.lastSync.dump();
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
  }
  // Counts that are missing or not numbers show as "?"; the phrase is one of the past.
  writeConfig({{"token", kToken},
               {"lastSync", {{"at", "2024-03-09T08:00:00Z"}, {"inserted", {{"daily", 2.0}}}}}},
              configFile());
  const std::string text = line(run().out, "Last sync:");
  EXPECT_NE(text.find(" ago): daily 2, sleep ?, workouts ?"), std::string::npos) << text;
}

// The runtime folder is one per user, shared by every HOME: a note of an unrecorded sync is
// shown only to the configuration that it names.
TEST_F(Status, ShowsTheUnrecordedSyncOfItsOwnConfigurationOnly) {
  writeConfig({{"token", kToken}}, configFile());
  const auto runtime = scratch_ / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const auto note = runtime / "vantorel/unrecorded-sync.json";
  const struct {
    std::filesystem::path noted;
    std::string expected;
  } cases[] = {
      {configFile(), "Last sync, not recorded: 2024-03-09T08:00:00Z ("},
      {"/home/a/.config/vantorel/config.json", "(none)"},
  };
  for (const auto& c : cases) {
    writeUnrecordedSync(note, c.noted, 1709971200, 1, 2, 3, "Read-only file system");
    const auto result = test::runProcess({test::helperBinary(), "--status"},
                                         {{"HOME", home_.path().string()},
                                          {"VANTOREL_LOCAL_DB_PATH", database().string()},
                                          {"XDG_RUNTIME_DIR", runtime.string()}},
                                         20s);
    const std::string text = line(result.out, "Last sync, not recorded:");
    EXPECT_TRUE(text.starts_with(c.expected)) << c.noted << "\n" << result.out;
    if (c.expected != "(none)") {
      EXPECT_TRUE(text.ends_with("): daily 1, sleep 2, workouts 3 \u2014 Read-only file system"))
          << text;
    }
    EXPECT_NE(result.out.find("No sync recorded yet\n"), std::string::npos) << result.out;
  }
}

TEST_F(Status, SeesTheTrayAppByItsLockWithoutTakingIt) {
  writeConfig({{"token", kToken}}, configFile());
  const auto runtime = scratch_ / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const auto trayLine = [&](const std::optional<std::filesystem::path>& runtimeDir) {
    std::map<std::string, std::string> environment = {
        {"HOME", home_.path().string()}, {"VANTOREL_LOCAL_DB_PATH", database().string()}};
    if (runtimeDir) environment["XDG_RUNTIME_DIR"] = runtimeDir->string();
    return line(test::runProcess({test::helperBinary(), "--status"}, environment, 20s).out,
                "Tray app:");
  };
  // Where a tray app takes its lock: beside the configuration, whatever the environment, or
  // in the runtime folder when the configuration folder could not hold it. --status finds
  // it from an environment with or without XDG_RUNTIME_DIR.
  const auto beside = configFile().parent_path() / "helper.lock";
  const auto inRuntime = runtime / "vantorel/helper.lock";
  const std::optional<std::filesystem::path> unset;
  for (const auto& [runtimeDir, lockFile] :
       {std::pair{std::optional(runtime), beside}, std::pair{unset, beside},
        std::pair{std::optional(runtime), inRuntime}}) {
    {
      const auto lock = InstanceLock::acquire(lockFile);
      ASSERT_TRUE(lock);
      EXPECT_EQ(trayLine(runtimeDir), "Tray app: running") << lockFile;
    }
    EXPECT_EQ(trayLine(runtimeDir), "Tray app: not running") << lockFile;
    // The probe left the lock free for the tray app.
    EXPECT_TRUE(InstanceLock::acquire(lockFile)) << lockFile;
  }
}

}  // namespace
}  // namespace vantorel
