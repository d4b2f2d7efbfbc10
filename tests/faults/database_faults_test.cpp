// The recorder database under faults: a concurrent writer, a held lock, damaged files,
// missing permissions and a hot journal. The document keeps its shape, nothing hangs, and
// the database is never changed.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "store/local_store.h"
#include "sync/sync_error.h"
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

RunResult payloadOf(const std::filesystem::path& db) {
  try {
    return {LocalStore({db.string(), "Europe/Berlin", [] { return kNow; }}).payload(), {}};
  } catch (const SyncError& error) {
    return {{}, error.message()};
  }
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
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    int runs = 0;
    while (std::chrono::steady_clock::now() < until) {
      expectWholeEmptyDocument(payloadOf(dir / "kordo.sqlite"));
      ++runs;
    }
    EXPECT_GT(runs, 3);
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

TEST(DatabaseFaults, DamagedFilesGiveAWholeDocument) {
  test::TempDir dir;
  const auto good = dir / "good.sqlite";
  {
    test::SqliteFixture db(good);
    fillRecorder(db, 400);
  }
  const std::string bytes = test::readFile(good);
  ASSERT_GT(bytes.size(), 16384u);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"truncated to half", bytes.substr(0, bytes.size() / 2)},
      {"truncated inside the header", bytes.substr(0, 60)},
      {"empty", ""},
      {"header overwritten", std::string(100, '\xA5') + bytes.substr(100)},
      {"page in the middle overwritten",
       bytes.substr(0, 8192) + std::string(4096, '\0') + bytes.substr(12288)},
      {"not a database", "hello, this is text\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "damaged.sqlite";
    test::writeFile(file, c.content);
    expectWholeEmptyDocument(payloadOf(file));
    EXPECT_EQ(test::readFile(file), c.content);
  }
}

TEST(DatabaseFaults, DirectoryAtThePath) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "kordo.sqlite");
  const RunResult run = payloadOf(dir / "kordo.sqlite");
  EXPECT_EQ(run.error, "Could not open the local health database.");
}

// Runs `body` in a child process with the uid and gid of nobody; returns what it wrote.
std::string asNobody(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(2);
    }
    const std::string text = body();
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(child failed)";
  return text;
}

std::string describe(const RunResult& run) {
  return run.error.empty() ? "document: " + test::documentViolation(run.document) : run.error;
}

TEST(DatabaseFaults, UnprivilegedReaders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to the nobody user";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // nobody may look inside, not write
  const auto unreadable = dir / "unreadable.sqlite";
  { test::SqliteFixture db(unreadable); }
  ::chmod(unreadable.c_str(), 0000);
  EXPECT_EQ(asNobody([&] { return describe(payloadOf(unreadable)); }),
            "Could not open the local health database.");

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
  EXPECT_EQ(asNobody([&] { return describe(payloadOf(wal)); }), "document: ");
  EXPECT_TRUE(stateOf(dir.path()) == before);

  test::SqliteFixture writer(wal);  // keeps -wal and -shm in place
  writer.exec("INSERT INTO hrSample VALUES (1, 1);");
  for (const char* suffix : {"-wal", "-shm"}) {
    ::chmod((wal.string() + suffix).c_str(), 0644);
  }
  EXPECT_EQ(asNobody([&] { return describe(payloadOf(wal)); }), "document: ");
}

TEST(DatabaseFaults, HotJournalOfAKilledWriter) {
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
  expectWholeEmptyDocument(payloadOf(file));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 7s);
  EXPECT_TRUE(stateOf(dir.path()) == before) << "a read-only run must not roll back";
}

}  // namespace
}  // namespace vantorel
