// Opening the recorder's database read only.
#include "store/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/file_descriptor.h"
#include "base/sync_error.h"
#include "base/text.h"
#include "store/access_hint.h"
#include "store/neighbour_files.h"
#include "store/read_fault.h"

namespace vantorel {
namespace {

const char* const kCouldNotOpen = "Could not open the local health database.";

// The errors of a read that the system refused: file permissions (EACCES) or a privacy
// setting (EPERM, as macOS gives for another app's container).
bool isRefusal(int error) { return error == EACCES || error == EPERM; }

SyncError refused(const std::string& path) {
  return SyncError(
      "Access to the local health database at " + path + " was refused. " + accessRefusedHint(),
      FailureClass::kDatabase);
}

// Throws the run's message unless `path` names a regular file that opens for reading. What
// is not a regular file is never opened: a FIFO would block the open until a writer came,
// and opening a device can act on it. The open that follows the look does not block, so a
// FIFO put in the file's place in between is found too. The path can still be swapped
// between this check and SQLite's own open of it by name.
void requireReadableRegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (isRefusal(errno)) throw refused(path);
    throw SyncError("No local health database found at " + path + ".", FailureClass::kDatabase);
  }
  if (!S_ISREG(info.st_mode)) throw SyncError(kCouldNotOpen, FailureClass::kDatabase);
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (isRefusal(errno)) throw refused(path);
    throw SyncError(kCouldNotOpen, FailureClass::kDatabase);
  }
  const bool regular = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
  // Nothing between the open and here can leave the function. Closing drops every POSIX
  // lock that this process holds on the file, and SQLite's locks are such locks: none is
  // lost here, as runs never overlap and no other connection to the recorder's database is
  // open in this process.
  fd.close();
  if (!regular) throw SyncError(kCouldNotOpen, FailureClass::kDatabase);
}

// Opens `name` (a path, or a URI with SQLITE_OPEN_URI) with `flags`; `path` is the path as
// the user gave it, for the messages.
DatabaseHandle openConnection(const std::string& path, const char* name, int flags,
                              ReadDeadline* deadline) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name, &raw, flags, nullptr);
  DatabaseHandle db(raw);
  if (rc != SQLITE_OK || !db) {
    if (db && isRefusal(sqlite3_system_errno(db.get()))) throw refused(path);
    throw SyncError(kCouldNotOpen, FailureClass::kDatabase);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  // A recorder that is writing at this moment holds its lock briefly; wait for it instead
  // of reading nothing.
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // From the first read on, where SQLite reads the schema and may wait for a writer.
  if (deadline != nullptr) deadline->watch(db.get());
  return db;
}

// The first read of a connection, where SQLite reads the header and the schema and finds a
// hot journal or a WAL database it cannot use: its extended result code.
int firstRead(sqlite3* db) {
  const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(db);
}

// A WAL database whose -shm file this reader can neither open nor create.
bool needsSharedMemoryFile(int code) {
  return code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_CANTINIT ||
         code == SQLITE_CANTOPEN;
}

// `path` as a file: URI that opens it as a file that does not change (no locks, no -shm).
std::string unchangingUri(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  // An absolute path goes after an empty authority: "file:" + "//tmp/x" would name the host
  // "tmp", which SQLite refuses.
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const unsigned char c : path) {
    // By byte value, not by the locale's idea of a letter.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || (c != 0 && std::strchr("/-._~", c) != nullptr)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

void ReadDeadline::watch(sqlite3* db) {
  // A clock read per this many virtual-machine steps costs well under 1 % of a scan, and
  // a statement still stops within a fraction of a millisecond.
  constexpr int kStepsBetweenChecks = 10000;
  sqlite3_progress_handler(db, kStepsBetweenChecks, &ReadDeadline::check, this);
}

int ReadDeadline::check(void* self) {
  auto& deadline = *static_cast<ReadDeadline*>(self);
  if (std::chrono::steady_clock::now() >= deadline.end_) deadline.passed_ = true;
  return deadline.passed_ ? 1 : 0;
}

DatabaseHandle openReadOnly(const std::string& path, ReadDeadline* deadline) {
  requireReadableRegularFile(path);
  guardNeighbourFiles();
  clearNeighbourNotes();
  DatabaseHandle db = openConnection(path, path.c_str(), SQLITE_OPEN_READONLY, deadline);
  int rc = firstRead(db.get());
  // A refused neighbour shows only as a failure to open or read it, which the cases below
  // would take for something else (a -wal file that needs a -shm file, say).
  if (rc != SQLITE_OK) {
    if (const auto problem = neighbourProblem(path, rc))
      throw SyncError(*problem, FailureClass::kDatabase);
  }
  if (needsSharedMemoryFile(rc)) {
    // Changes still in the -wal file cannot be read without the -shm index.
    if (std::filesystem::exists(path + "-wal")) {
      throw SyncError(readFaultMessage(path, SQLITE_READONLY_CANTINIT), FailureClass::kDatabase);
    }
    // With no -wal file no connection has the database open in WAL mode, so the file holds
    // every change and reads like any file that does not change; a writer that comes
    // meanwhile shows in the file's stamp or its -wal file, which the caller checks.
    db = openConnection(path, unchangingUri(path).c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        deadline);
    rc = firstRead(db.get());
  }
  if (isReadFault(rc)) throw SyncError(readFaultMessage(path, rc), FailureClass::kDatabase);
  return db;
}

bool openedUnchanging(sqlite3* db) {
  return sqlite3_uri_boolean(sqlite3_db_filename(db, "main"), "immutable", 0) != 0;
}

}  // namespace vantorel
