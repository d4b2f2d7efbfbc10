// The built helper's one-shot run and --status on a database that it cannot read: the run
// fails with a message that names the path, uploads nothing and leaves lastSync as it was, and
// --status fails with the same message; and a WAL database in a place this reader cannot
// write is read where that is safe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
constexpr int kDailyRows = 12;
constexpr uid_t kNobody = 65534;

// A recorder database with a daily row for today and the kDailyRows days before it, and a
// few thousand pages of heart rate, all in the reporting window. Today has its own row: the
// samples alone give it a record only once sixty of them have come, 20 minutes after
// midnight.
void fillRecorder(test::SqliteFixture& db) {
  db.exec("BEGIN;");
  for (int day = 0; day <= kDailyRows; ++day) {
    db.exec("INSERT INTO dailyMetric (deviceId, day, restingHr) VALUES ('kordo', date('now', '-" +
            std::to_string(day) + " days'), 55);");
  }
  db.exec(
      "WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n < 40000) "
      "INSERT INTO hrSample SELECT CAST(strftime('%s', 'now') AS INTEGER) - 20 * n, 60 + n % 30 "
      "FROM k;");
  db.exec("COMMIT;");
}

void makeRecorder(const fs::path& file, const char* mode) {
  test::SqliteFixture db(file);
  db.exec(std::string("PRAGMA journal_mode=") + mode + ";");
  fillRecorder(db);
}

// A WAL database whose last changes are still in its -wal file, with no -shm file: what a
// recorder that was killed, or whose -shm was cleaned away, leaves.
void makeWalLeftBehind(const fs::path& file) {
  const fs::path source = file.parent_path() / "source" / file.filename();
  fs::create_directory(source.parent_path());
  test::SqliteFixture db(source);
  db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  fillRecorder(db);
  // Copied while the writer has it open: the pair as the writer left it.
  fs::copy_file(source, file);
  fs::copy_file(source.string() + "-wal", file.string() + "-wal");
}

// A recorder that died in the middle of a write: its rollback journal is hot.
void makeHotJournal(const fs::path& file) {
  const fs::path source = file.parent_path() / "source" / file.filename();
  fs::create_directory(source.parent_path());
  makeRecorder(source, "DELETE");
  test::SqliteFixture db(source, /*withSchema=*/false);
  // A cache of one page spills the transaction into the file before it commits.
  db.exec("PRAGMA cache_size=1; BEGIN; DELETE FROM dailyMetric; UPDATE hrSample SET bpm = 1;");
  // Copied in the middle of the write, with no lock on the copy: the journal is hot.
  fs::copy_file(source, file);
  fs::copy_file(source.string() + "-journal", file.string() + "-journal");
  db.exec("ROLLBACK;");
}

// A database file with the page at its middle overwritten.
void makeCorruptPage(const fs::path& file) {
  makeRecorder(file, "DELETE");
  std::string bytes = test::readFile(file);
  const std::size_t page = 4096;
  const std::size_t middle = bytes.size() / 2 / page * page;
  ASSERT_GT(bytes.size(), 64 * page);
  bytes.replace(middle, page, std::string(page, '\x5A'));
  test::writeFile(file, bytes);
}

std::string whereMessage(const fs::path& file) {
  return "The local health database at " + file.string();
}

TEST(UnreadableDatabase, OneShotRunFailsAndUploadsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a read-only mount, and the nobody user";
  const std::string whyNoMounts = test::enterPrivateMountNamespace();
  const std::string setpriv = test::findProgram("setpriv");
  ASSERT_FALSE(setpriv.empty()) << "setpriv (util-linux) runs the helper as nobody";

  enum class Place { kWritable, kReadOnlyFolder, kReadOnlyMount };
  const std::string walMessage =
      " keeps recent changes in its -wal file, which this program can read only where it may "
      "also create the -shm file beside it. Open the recorder app and quit it, so that it writes "
      "them into the database, then sync again.";
  const std::string damaged =
      "). Check that it is the recorder app's database and that the recorder app still opens "
      "it, then sync again.";
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    Place place;
    std::string message;  // after whereMessage(file); empty: the run succeeds
  } cases[] = {
      {"WAL closed cleanly, read-only folder", [](auto& f) { makeRecorder(f, "WAL"); },
       Place::kReadOnlyFolder, ""},
      {"WAL closed cleanly, read-only mount", [](auto& f) { makeRecorder(f, "WAL"); },
       Place::kReadOnlyMount, ""},
      {"WAL with changes left in -wal, read-only folder", makeWalLeftBehind, Place::kReadOnlyFolder,
       walMessage},
      {"WAL with changes left in -wal, read-only mount", makeWalLeftBehind, Place::kReadOnlyMount,
       walMessage},
      {"hot journal", makeHotJournal, Place::kWritable,
       " holds a write that the recorder app did not finish, and a reader may not undo it. Open "
       "the recorder app so that it can, then sync again."},
      {"hot journal, read-only mount", makeHotJournal, Place::kReadOnlyMount,
       " holds a write that the recorder app did not finish, and a reader may not undo it. Open "
       "the recorder app so that it can, then sync again."},
      {"not a database", [](auto& f) { test::writeFile(f, "hello, this is text\n"); },
       Place::kWritable, " cannot be read (file is not a database" + damaged},
      {"a page corrupted mid-file", makeCorruptPage, Place::kWritable,
       " cannot be read (database disk image is malformed" + damaged},
  };
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":12,"sleep":0,"workouts":0}})"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.place == Place::kReadOnlyMount && !whyNoMounts.empty()) {
      std::cerr << c.name << ": skipped, no private mount namespace (" << whyNoMounts << ")\n";
      continue;
    }
    test::TempDir home;
    ::chown(home.path().c_str(), kNobody, kNobody);
    const fs::path folder = home / "recorder";
    fs::create_directory(folder);
    const fs::path file = folder / "kordo.sqlite";
    c.make(file);
    fs::remove_all(folder / "source");
    const fs::path config = configFileURL(home.path());
    writeConfig({{"token", "vth_unreadable_secret"},
                 {"apiUrl", server.baseUrl()},
                 {"lastSync", {{"at", "2026-01-01T00:00:00Z"}}}},
                config);
    for (const auto& entry : fs::recursive_directory_iterator(home.path() / ".config")) {
      ::chown(entry.path().c_str(), kNobody, kNobody);
    }
    ::chown((home.path() / ".config").c_str(), kNobody, kNobody);
    // The recorder's folder and files stay root's: nobody reads them and writes nothing.
    ::chmod(folder.c_str(), 0755);
    for (const auto& entry : fs::directory_iterator(folder)) ::chmod(entry.path().c_str(), 0644);
    if (c.place == Place::kReadOnlyMount) {
      ASSERT_EQ(test::bindReadOnly(folder), "");
    }
    const std::string configBefore = test::readFile(config);
    const std::size_t uploadsBefore = server.requests().size();

    const auto runHelper = [&](const char* mode) {
      std::vector<std::string> argv = {test::helperBinary(), mode};
      if (c.place == Place::kReadOnlyFolder) {
        argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
      }
      // UTC, the zone of SQLite's date('now'): the rows' days are then the helper's days at
      // any hour (in Berlin, from 23:00 UTC the samples' new day came on top of the rows).
      return test::runProcess(argv, {{"HOME", home.path().string()},
                                     {"VANTOREL_LOCAL_DB_PATH", file.string()},
                                     {"TZ", "UTC"}});
    };
    // --status first: it reads the database as the sync does, and writes nothing.
    const test::ProcessResult status = runHelper("--status");
    const std::string databaseLine =
        "Database: " + file.string() + " (exists, from VANTOREL_LOCAL_DB_PATH)";
    if (c.message.empty()) {
      EXPECT_EQ(status.exitCode, 0) << status.out;
      EXPECT_NE(status.out.find(databaseLine + "\n"), std::string::npos) << status.out;
    } else {
      EXPECT_EQ(status.exitCode, 1) << status.out;
      EXPECT_NE(status.out.find(databaseLine + " \u2014 " + whereMessage(file) + c.message + "\n"),
                std::string::npos)
          << status.out;
    }
    EXPECT_EQ(test::readFile(config), configBefore);
    const test::ProcessResult result = runHelper("--sync-once");
    if (c.place == Place::kReadOnlyMount) test::unmount(folder);
    if (c.message.empty()) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.out, "Synced: daily 12, sleep 0, workouts 0\n");
      ASSERT_EQ(server.requests().size(), uploadsBefore + 1);
      // Every stored day, today among them.
      EXPECT_EQ(nlohmann::json::parse(server.requests().back().body)["daily"].size(),
                static_cast<std::size_t>(kDailyRows + 1));
      EXPECT_NE(test::readFile(config), configBefore);
    } else {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "Sync failed: " + whereMessage(file) + c.message + "\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(server.requests().size(), uploadsBefore) << "nothing may be uploaded";
      EXPECT_EQ(test::readFile(config), configBefore) << "lastSync must stay as it was";
    }
    EXPECT_FALSE(fs::exists(file.string() + "-shm")) << "a reader that may not write wrote";
  }
}

}  // namespace
}  // namespace vantorel
