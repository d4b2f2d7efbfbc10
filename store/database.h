// The recorder's database opened read only: the connection and statement handles, the
// deadline of one read, and the open itself.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vantorel {

struct SqliteCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
// An open database connection, closed when the handle goes.
using DatabaseHandle = std::unique_ptr<sqlite3, SqliteCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// How long a read waits for a writer's lock before giving up.
inline constexpr int kBusyTimeoutMs = 5000;

// The end of one read: every statement on a connection that it watches is interrupted once
// it has passed, so that a query that never ends (a view over an endless recursive query,
// say) cannot hold the run, and with it every later run of the tray app. It must outlive the
// connections it watches; one thread only.
class ReadDeadline {
 public:
  explicit ReadDeadline(std::chrono::steady_clock::time_point end) : end_(end) {}
  ReadDeadline(const ReadDeadline&) = delete;
  ReadDeadline& operator=(const ReadDeadline&) = delete;

  // Interrupts `db`'s statements from the deadline on.
  void watch(sqlite3* db);
  // Whether a statement was interrupted, so that some section may lack rows.
  bool passed() const { return passed_; }

 private:
  static int check(void* self);

  std::chrono::steady_clock::time_point end_;
  bool passed_ = false;
};

// Opens `path` read only, without blocking on what the path names or on the files that SQLite
// keeps beside it (guardNeighbourFiles, store/neighbour_files.h), and under `deadline` from its
// first read on when one is given. Throws SyncError:
// - "No local health database found at <path>." when nothing exists there (symbolic links
//   followed);
// - "Access to the local health database at <path> was refused. " and where to allow it
//   (accessRefusedHint) when the system refuses to look at it or to open it (EACCES or
//   EPERM, as a privacy setting gives);
// - "Could not open the local health database." when it is not a regular file (a directory,
//   FIFO, device or socket), or when it cannot be opened otherwise;
// - neighbourProblem (store/neighbour_files.h) when a -journal, -wal or -shm file beside it
//   is not a regular file, or is another user's -wal file or hot journal;
// - readFaultMessage (store/read_fault.h) when SQLite opens it but cannot read it: not a
//   database, damaged, a hot journal, or a WAL database that this reader cannot use.
// A WAL database whose -shm file this reader cannot create, in a folder or on a mount it
// cannot write, is read as an unchanging file when no -wal file lies beside it: then every
// change is in the database file itself. openedUnchanging() tells such a connection.
DatabaseHandle openReadOnly(const std::string& path, ReadDeadline* deadline = nullptr);

// Whether `db` was opened as an unchanging file, so that SQLite sees no writer meanwhile and
// the caller must check that the file did not change while it read.
bool openedUnchanging(sqlite3* db);

}  // namespace vantorel
