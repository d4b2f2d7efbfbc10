// The recorder database under faults: a concurrent writer, a held lock, damaged files,
// special files at the path, missing permissions, a hot journal and queries that never
// end. The document keeps its shape or the run fails with a message, nothing hangs, and the
// database is never changed.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <thread>

#include "base/sync_error.h"
#include "store/local_store.h"
#include "tests/support/child_process.h"
#include "tests/support/document_invariants.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

constexpr double kNow = 1797768000.0;

// The document of one run, or "error: <message>" when payload() threw.
struct RunResult {
  nlohmann::json document;
  std::string error;
};

RunResult payloadOf(const std::filesystem::path& db,
                    std::chrono::milliseconds deadline = kDatabaseDeadline) {
  try {
    return {LocalStore({db.string(), zoneNamed("Europe/Berlin"), [] { return kNow; }, deadline})
                .payload(),
            {}};
  } catch (const SyncError& error) {
    return {{}, error.message()};
  }
}

std::string describe(const RunResult& run) {
  return run.error.empty() ? "document: " + test::documentViolation(run.document) : run.error;
}

void expectWholeEmptyDocument(const RunResult& run) {
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(test::documentViolation(run.document), "");
}

// Everything in a directory: names, contents and modification times.
struct DirectoryState {
  std::map<std::string, std::pair<std::string, std::int64_t>> files;
  bool operator==(const DirectoryState&) const = default;
};

DirectoryState stateOf(const std::filesystem::path& dir) {
  DirectoryState state;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    state.files[entry.path().filename().string()] = {
        test::readFile(entry.path()),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  }
  return state;
}

void fillRecorder(test::SqliteFixture& db, int rows) {
  db.exec("BEGIN;");
  for (int i = 0; i < rows; ++i) {
    const std::string ts = std::to_string(static_cast<std::int64_t>(kNow) - 3600 * i);
    db.exec("INSERT INTO hrSample VALUES (" + ts + ", 60); INSERT INTO sleepSession VALUES (" + ts +
            ", " + ts + " + 28800, 90, 50, 60, '{\"deep\":60,\"light\":200,\"rem\":80}');");
  }
  db.exec("COMMIT;");
}

// A recorder database in journal `mode` (WAL or DELETE) with `rows` rows, closed again.
void makeRecorder(const std::filesystem::path& file, const std::string& mode, int rows) {
  test::SqliteFixture db(file);
  db.exec("PRAGMA journal_mode=" + mode + ";");
  fillRecorder(db, rows);
}

// A child process that holds a write on `file` until it is killed. `sql` runs first; the
// parent continues once it has.
class WriterProcess {
 public:
  WriterProcess(const std::filesystem::path& file, const std::string& sql, bool loop) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      sqlite3* db = nullptr;
      sqlite3_open(file.c_str(), &db);
      sqlite3_busy_timeout(db, 100);
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(2);
      (void)!::write(ready[1], "r", 1);
      int n = 0;
      while (loop) {  // until killed
        const std::string insert = "INSERT INTO hrSample VALUES (" + std::to_string(n++) + ", 70);";
        sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        ::usleep(2000);  // a recorder writes in bursts, not without a breath
      }
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the writer did not start";
    ::close(ready[0]);
  }
  ~WriterProcess() { kill(); }
  // Ends the writer at once, as a crash or a force quit would.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

 private:
  pid_t pid_ = -1;
};

TEST(DatabaseFaults, ConcurrentWriterInWalAndRollbackModes) {
  for (const char* mode : {"WAL", "DELETE"}) {
    SCOPED_TRACE(mode);
    test::TempDir dir;
    makeRecorder(dir / "kordo.sqlite", mode, 50);
    WriterProcess writer(dir / "kordo.sqlite", "SELECT 1;", /*loop=*/true);
    // A fixed number of reads while the writer runs: a time box would count the machine's
    // load, not the reader's behaviour.
    for (int run = 0; run < 6; ++run) {
      SCOPED_TRACE(run);
      expectWholeEmptyDocument(payloadOf(dir / "kordo.sqlite"));
    }
  }
}

TEST(DatabaseFaults, WriteLockHeldPastTheBusyTimeout) {
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    test::TempDir dir;
    makeRecorder(dir / "kordo.sqlite", mode, 20);
    // An exclusive lock shuts readers out of a rollback-journal database; WAL readers go on.
    WriterProcess writer(dir / "kordo.sqlite",
                         "BEGIN EXCLUSIVE; INSERT INTO hrSample VALUES (1, 1);", /*loop=*/false);
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = payloadOf(dir / "kordo.sqlite");
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (std::string(mode) == "WAL") {
      expectWholeEmptyDocument(run);
      EXPECT_LT(elapsed, 1s);
    } else {
      // One wait of the busy timeout, then a failure: never an empty upload called a success.
      EXPECT_EQ(run.error, "The local health database is busy. Try again in a moment.");
      EXPECT_GE(elapsed, 4500ms);
      EXPECT_LT(elapsed, 7s);
    }
  }
}

TEST(DatabaseFaults, RunsChangeNothingBesideTheDatabase) {
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    test::TempDir dir;
    makeRecorder(dir / "kordo.sqlite", mode, 30);
    const DirectoryState before = stateOf(dir.path());
    std::this_thread::sleep_for(20ms);  // a write now would show in the time stamps
    expectWholeEmptyDocument(payloadOf(dir / "kordo.sqlite"));
    DirectoryState after = stateOf(dir.path());
    if (std::string(mode) == "WAL") {
      // SQLite may need these two to read a WAL database; nothing else may appear.
      after.files.erase("kordo.sqlite-wal");
      after.files.erase("kordo.sqlite-shm");
    }
    EXPECT_TRUE(after == before);
  }
}

// What SQLite cannot read fails the run: a document of fewer rows would upload as a
// successful sync. An empty file is an empty database, which reads as one.
TEST(DatabaseFaults, DamagedFilesFailWithTheirPath) {
  test::TempDir dir;
  const auto good = dir / "good.sqlite";
  {
    test::SqliteFixture db(good);
    fillRecorder(db, 400);
  }
  const std::string bytes = test::readFile(good);
  ASSERT_GT(bytes.size(), 16384u);
  const auto file = dir / "damaged.sqlite";
  const std::string cannot = "The local health database at " + file.string() + " cannot be read (";
  const std::string whatToDo =
      "). Check that it is the recorder app's database and that the recorder app still opens "
      "it, then sync again.";
  const std::string malformed = cannot + "database disk image is malformed" + whatToDo;
  const std::string notADatabase = cannot + "file is not a database" + whatToDo;
  const struct {
    const char* name;
    std::string content;
    std::string expected;
  } cases[] = {
      {"truncated to half", bytes.substr(0, bytes.size() / 2), malformed},
      {"truncated inside the header", bytes.substr(0, 60), malformed},
      {"empty", "", "document: "},
      {"header overwritten", std::string(100, '\xA5') + bytes.substr(100), notADatabase},
      {"page in the middle overwritten",
       bytes.substr(0, 8192) + std::string(4096, '\0') + bytes.substr(12288), malformed},
      {"not a database", "hello, this is text\n", notADatabase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeFile(file, c.content);
    EXPECT_EQ(describe(payloadOf(file)), c.expected);
    EXPECT_EQ(
        LocalStore({file.string(), zoneNamed("Europe/Berlin"), [] { return kNow; }}).readProblem(),
        c.expected == "document: " ? std::nullopt : std::optional(c.expected));
    EXPECT_EQ(test::readFile(file), c.content);
  }
}

// Runs `body` in a child process (with the uid and gid of nobody when `asNobody`) and
// returns what it gave: "(still running after N ms)" when it has not finished within
// `limit`, and the child is killed; "(child failed)" when it could not become nobody or
// died otherwise.
std::string inChild(const std::function<std::string()>& body, std::chrono::milliseconds limit,
                    bool asNobody = false) {
  const test::ForkedResult child = test::runForked(
      [&](int out) {
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                         ::setresuid(65534, 65534, 65534) != 0)) {
          ::_exit(2);
        }
        const std::string text = body();
        (void)!::write(out, text.data(), text.size());
      },
      limit);
  if (!child.exitStatus) return "(still running after " + std::to_string(limit.count()) + " ms)";
  return *child.exitStatus == 0 ? child.out : "(child failed)";
}

const char* const kCouldNotOpen = "Could not open the local health database.";

// A FIFO would block SQLite's open until a writer came, and a run that never ends keeps the
// tray app from every later sync; opening a device can act on it.
TEST(DatabaseFaults, WhatIsNotARegularFileFailsWithoutBlocking) {
  test::TempDir dir;
  makeRecorder(dir / "kordo.sqlite", "DELETE", 5);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const int bound = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(listener);  // the socket file stays
  ASSERT_EQ(bound, 0);
  for (const auto& [link, target] : std::vector<std::pair<std::string, std::filesystem::path>>{
           {"to fifo", dir / "fifo"},
           {"to folder", dir / "folder"},
           {"to device", "/dev/null"},
           {"to database", dir / "kordo.sqlite"},
           {"to link", dir / "to database"},
           {"dangling", dir / "nothing"}}) {
    std::filesystem::create_symlink(target, dir / link);
  }
  const struct {
    const char* name;
    std::filesystem::path path;
    std::string expected;
  } cases[] = {
      {"a FIFO", dir / "fifo", kCouldNotOpen},
      {"a link to a FIFO", dir / "to fifo", kCouldNotOpen},
      {"a directory", dir / "folder", kCouldNotOpen},
      {"a link to a directory", dir / "to folder", kCouldNotOpen},
      {"a character device", "/dev/null", kCouldNotOpen},
      {"a link to a character device", dir / "to device", kCouldNotOpen},
      {"a socket", dir / "socket", kCouldNotOpen},
      {"a link to the database", dir / "to database", "document: "},
      {"a link to a link to the database", dir / "to link", "document: "},
      {"a dangling link", dir / "dangling",
       "No local health database found at " + (dir / "dangling").string() + "."},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(inChild([&] { return describe(payloadOf(c.path)); }, 5s), c.expected) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.name;
  }
}

// Where the system refuses the read (file permissions here; on macOS also the privacy
// setting for another app's data), the message says so instead of "not found".
TEST(DatabaseFaults, RefusedAccessSaysSoAndWhereToAllowIt) {
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  std::filesystem::create_directory(dir / "locked");
  makeRecorder(dir / "locked" / "kordo.sqlite", "DELETE", 5);
  makeRecorder(dir / "unreadable.sqlite", "DELETE", 5);
  ::chmod((dir / "locked").c_str(), 0000);
  ::chmod((dir / "unreadable.sqlite").c_str(), 0000);
  // Root reads through any permission: the reader is then nobody.
  const bool asNobody = ::geteuid() == 0;
  for (const auto& path : {dir / "locked" / "kordo.sqlite", dir / "unreadable.sqlite"}) {
    EXPECT_EQ(inChild([&] { return describe(payloadOf(path)); }, 10s, asNobody),
              "Access to the local health database at " + path.string() +
                  " was refused. Check the permissions of the file and its folders, then sync "
                  "again.");
  }
  ::chmod((dir / "locked").c_str(), 0700);  // so that the folder can be removed
}

// A view over a recursive query that never ends, with the columns that the query of `table`
// reads, in place of that table.
std::string endlessView(const std::string& table, const std::vector<std::string>& columns) {
  std::string select;
  for (const std::string& column : columns)
    select += (select.empty() ? "x AS " : ", x AS ") + column;
  return "DROP TABLE " + table + "; CREATE VIEW " + table +
         " AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT " + select +
         " FROM c;";
}

TEST(DatabaseFaults, EndlessQueriesEndAtTheDeadlineWithAMessage) {
  const struct {
    const char* table;
    std::vector<std::string> columns;
  } cases[] = {
      {"hrSample", {"ts", "bpm"}},
      {"rrInterval", {"ts", "rrMs"}},
      {"sleepSession", {"startTs", "endTs", "efficiency", "restingHr", "avgHrv", "stagesJSON"}},
      {"workout",
       {"startTs", "endTs", "sport", "energyKcal", "avgHr", "maxHr", "strain", "distanceM"}},
      {"dailyMetric",
       {"deviceId", "day", "totalSleepMin", "efficiency", "deepMin", "remMin", "lightMin",
        "restingHr", "avgHrv", "recovery", "strain", "spo2Pct", "skinTempDevC", "respRateBpm",
        "steps", "activeKcalEst"}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    {
      test::SqliteFixture db(dir / "kordo.sqlite");
      fillRecorder(db, 5);
      db.exec(endlessView(c.table, c.columns));
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(inChild([&] { return describe(payloadOf(dir / "kordo.sqlite", 1s)); }, 10s),
              "The local health database took too long to read.")
        << c.table;
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, 1s) << c.table;
    EXPECT_LT(elapsed, 4s) << c.table << ": every statement after the deadline ends at once";
  }
}

TEST(DatabaseFaults, UnprivilegedReaders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to the nobody user";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // nobody may look inside, not write

  // A WAL database in a folder the reader cannot write, with and without the -wal and
  // -shm files its writer leaves while it is open.
  const auto wal = dir / "wal.sqlite";
  {
    test::SqliteFixture db(wal);
    db.exec("PRAGMA journal_mode=WAL;");
    fillRecorder(db, 10);
  }
  ::chmod(wal.c_str(), 0644);
  const DirectoryState before = stateOf(dir.path());
  // The same file by other spellings of its path: a leading "//" must not be read as a host.
  for (const std::filesystem::path& spelled :
       {wal, std::filesystem::path("/" + wal.string()),
        std::filesystem::path(dir.path().string() + "/./wal.sqlite"),
        std::filesystem::path(dir.path().string() + "//wal.sqlite")}) {
    EXPECT_EQ(inChild([&] { return describe(payloadOf(spelled)); }, 10s, /*asNobody=*/true),
              "document: ")
        << spelled;
  }
  EXPECT_TRUE(stateOf(dir.path()) == before);

  test::SqliteFixture writer(wal);  // keeps -wal and -shm in place
  writer.exec("INSERT INTO hrSample VALUES (1, 1);");
  for (const char* suffix : {"-wal", "-shm"}) {
    ::chmod((wal.string() + suffix).c_str(), 0644);
  }
  EXPECT_EQ(inChild([&] { return describe(payloadOf(wal)); }, 10s, /*asNobody=*/true),
            "document: ");
}

// A reader opened read only may not roll a hot journal back, and without that it would
// read the half-written state.
TEST(DatabaseFaults, HotJournalOfAKilledWriterFailsTheRun) {
  test::TempDir dir;
  const auto file = dir / "kordo.sqlite";
  {
    test::SqliteFixture db(file);
    fillRecorder(db, 200);
  }
  // A writer that spilled part of a transaction into the file and died: its journal is hot.
  WriterProcess writer(file,
                       "PRAGMA cache_size=1; BEGIN; DELETE FROM sleepSession; "
                       "INSERT INTO hrSample SELECT ts + 1, bpm FROM hrSample;",
                       /*loop=*/false);
  writer.kill();
  ASSERT_TRUE(std::filesystem::exists(dir / "kordo.sqlite-journal"));
  const DirectoryState before = stateOf(dir.path());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(describe(payloadOf(file)),
            "The local health database at " + file.string() +
                " holds a write that the recorder app did not finish, and a reader may not undo "
                "it. Open the recorder app so that it can, then sync again.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 7s);
  EXPECT_TRUE(stateOf(dir.path()) == before) << "a read-only run must not roll back";
}

}  // namespace
}  // namespace vantorel
