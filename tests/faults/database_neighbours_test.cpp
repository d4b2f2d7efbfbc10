// The built helper beside files that someone else put next to the database in a shared
// folder: a FIFO in place of its -journal, -wal or -shm file, and a hot journal of another
// user. Every run ends at once with a message that names the file, and uploads nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kStranger = "4242";

void makeRecorder(const fs::path& file, const char* mode) {
  test::SqliteFixture db(file);
  db.exec(std::string("PRAGMA journal_mode=") + mode + ";");
  db.exec("INSERT INTO dailyMetric (deviceId, day, restingHr) VALUES ('kordo', date('now'), 55);");
}

// A journal left hot by a writer that stopped in the middle of a transaction, made in
// `scratch`, for someone to plant beside a database.
fs::path makeHotJournal(const fs::path& scratch) {
  const fs::path source = scratch / "kordo.sqlite";
  makeRecorder(source, "DELETE");
  test::SqliteFixture db(source, /*withSchema=*/false);
  db.exec("PRAGMA cache_size=1; BEGIN; DELETE FROM dailyMetric;");
  db.exec(
      "WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n < 3000) "
      "INSERT INTO hrSample SELECT n, 60 FROM k;");
  const fs::path copy = scratch / "hot-journal";
  fs::copy_file(source.string() + "-journal", copy);
  db.exec("ROLLBACK;");
  ::chmod(copy.c_str(), 0644);
  return copy;
}

// The owner of each file beside `db`, by suffix.
std::map<std::string, uid_t> neighbourOwners(const fs::path& db) {
  std::map<std::string, uid_t> owners;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    struct stat info {};
    if (::lstat((db.string() + suffix).c_str(), &info) == 0) owners[suffix] = info.st_uid;
  }
  return owners;
}

std::string notRegular(const fs::path& db, const char* suffix, const char* kind) {
  return "The local health database at " + db.string() + " has a " + db.string() + suffix +
         " that is not a regular file (" + kind +
         "). The recorder app never makes one: remove it, or keep the database in a folder "
         "that only you can write, then sync again.";
}

TEST(DatabaseNeighbours, PlantedFilesFailTheRunAtOnceWithTheirName) {
  const bool root = ::geteuid() == 0;
  const std::string setpriv = test::findProgram("setpriv");
  const struct {
    const char* name;
    const char* mode;  // of the database
    // Puts the neighbour beside `db`; false when it cannot be done here.
    std::function<bool(const fs::path& db, const fs::path& scratch)> plant;
    std::function<std::string(const fs::path& db)> message;
  } cases[] = {
      {"a FIFO as -journal of a rollback database", "DELETE",
       [](auto& db, auto&) { return ::mkfifo((db.string() + "-journal").c_str(), 0666) == 0; },
       [](auto& db) { return notRegular(db, "-journal", "a FIFO"); }},
      {"a FIFO as -wal of a WAL database", "WAL",
       [](auto& db, auto&) { return ::mkfifo((db.string() + "-wal").c_str(), 0666) == 0; },
       [](auto& db) { return notRegular(db, "-wal", "a FIFO"); }},
      {"a FIFO as -shm of a WAL database", "WAL",
       [](auto& db, auto&) { return ::mkfifo((db.string() + "-shm").c_str(), 0666) == 0; },
       [](auto& db) { return notRegular(db, "-shm", "a FIFO"); }},
      {"a directory as -journal of a rollback database", "DELETE",
       [](auto& db, auto&) { return fs::create_directory(db.string() + "-journal"); },
       [](auto& db) { return notRegular(db, "-journal", "a directory"); }},
      {"a link to a FIFO as -journal", "DELETE",
       [](auto& db, auto& scratch) {
         fs::create_symlink(scratch / "fifo", db.string() + "-journal");
         return ::mkfifo((scratch / "fifo").c_str(), 0666) == 0;
       },
       [](auto& db) { return notRegular(db, "-journal", "a symbolic link"); }},
      {"a hot journal of another user in a shared sticky folder", "DELETE",
       [&](auto& db, auto& scratch) {
         if (!root || setpriv.empty()) return false;
         const fs::path journal = makeHotJournal(scratch);
         // The other user copies it in as anyone may in a folder like /tmp.
         const test::ProcessResult copied = test::runProcess(
             {setpriv, std::string("--reuid=") + kStranger, std::string("--regid=") + kStranger,
              "--clear-groups", "/bin/cp", journal.string(), db.string() + "-journal"},
             {}, 10s);
         return copied.exitCode == 0;
       },
       [](auto& db) {
         return "The local health database at " + db.string() + " has a hot journal " +
                db.string() + "-journal owned by another user (uid " + kStranger +
                "), neither the database's owner nor you. It was not applied, and the recorder "
                "app should not apply it either: remove it, or keep the database in a folder "
                "that only you can write, then sync again.";
       }},
  };
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":1,"sleep":0,"workouts":0}})"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir home;
    test::TempDir scratch;
    test::TempDir shared;
    // A folder like /tmp: everyone may add files, only their owner may remove them.
    ::chmod(shared.path().c_str(), 01777);
    ::chmod(scratch.path().c_str(), 0755);
    const fs::path db = shared / "kordo.sqlite";
    makeRecorder(db, c.mode);
    if (!c.plant(db, scratch.path())) {
      std::cerr << c.name << ": skipped, needs root and setpriv to plant as uid " << kStranger
                << "\n";
      continue;
    }
    const fs::path config = configFileURL(home.path());
    writeConfig({{"token", "vth_neighbours_secret"}, {"apiUrl", server.baseUrl()}}, config);
    const std::string configBefore = test::readFile(config);
    const std::string expected = c.message(db);
    const auto ownersBefore = neighbourOwners(db);
    for (const char* mode : {"--print-payload", "--sync-once"}) {
      SCOPED_TRACE(mode);
      const test::ProcessResult result = test::runProcess(
          {test::helperBinary(), mode},
          {{"HOME", home.path().string()}, {"VANTOREL_LOCAL_DB_PATH", db.string()}}, 10s);
      EXPECT_LT(result.elapsed, 5s) << "a run that blocks on what lies beside the database";
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "Sync failed: " + expected + "\n");
      EXPECT_EQ(result.out, "");
    }
    const test::ProcessResult status = test::runProcess(
        {test::helperBinary(), "--status"},
        {{"HOME", home.path().string()}, {"VANTOREL_LOCAL_DB_PATH", db.string()}}, 10s);
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_NE(status.out.find(" \u2014 " + expected + "\n"), std::string::npos) << status.out;
    EXPECT_TRUE(server.requests().empty()) << "nothing may be uploaded";
    // SQLite run as root gives the journals it opens to the database's owner.
    const auto ownersAfter = neighbourOwners(db);
    for (const auto& [suffix, owner] : ownersBefore) {
      EXPECT_EQ(ownersAfter.at(suffix), owner) << suffix << ": a reader gave it away";
    }
    EXPECT_EQ(test::readFile(config), configBefore) << "lastSync must not be recorded";
  }
}

// What the database's owner or the user running the helper left beside it is theirs to
// read: only a stranger's WAL is refused.
TEST(DatabaseNeighbours, AWalOfAnotherUserIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the -wal file to another user";
  test::TempDir home;
  test::TempDir shared;
  ::chmod(shared.path().c_str(), 01777);
  const fs::path db = shared / "kordo.sqlite";
  makeRecorder(db, "WAL");
  {
    // A writer that leaves its last change in the -wal file.
    test::SqliteFixture writer(db, /*withSchema=*/false);
    writer.exec(
        "PRAGMA wal_autocheckpoint=0; INSERT INTO dailyMetric (deviceId, day, restingHr) "
        "VALUES ('kordo', date('now', '-1 days'), 51);");
    fs::copy_file(db.string() + "-wal", shared / "kept-wal");
  }
  fs::rename(shared / "kept-wal", db.string() + "-wal");
  fs::remove(db.string() + "-shm");
  const auto run = [&] {
    return test::runProcess(
        {test::helperBinary(), "--print-payload"},
        {{"HOME", home.path().string()}, {"VANTOREL_LOCAL_DB_PATH", db.string()}}, 10s);
  };
  const test::ProcessResult own = run();
  EXPECT_EQ(own.exitCode, 0) << own.err;
  ASSERT_EQ(::chown((db.string() + "-wal").c_str(), 4242, 4242), 0);
  fs::remove(db.string() + "-shm");
  const test::ProcessResult stranger = run();
  EXPECT_EQ(stranger.exitCode, 1);
  EXPECT_EQ(stranger.err, "Sync failed: The local health database at " + db.string() + " has a " +
                              db.string() +
                              "-wal owned by another user (uid 4242), neither the database's "
                              "owner nor you, so its changes were not read: remove it, or keep "
                              "the database in a folder that only you can write, then sync "
                              "again.\n");
}

}  // namespace
}  // namespace vantorel
