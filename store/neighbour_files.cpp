// SQLite's open call, replaced so that no file beside the database can block or feed a read.
#include "store/neighbour_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace vantorel {
namespace {

// Why the open call of SQLite's own VFS is replaced, rather than a VFS of ours put in front
// of it or a look at the names before sqlite3_open_v2: a look by name, there or in a VFS's
// xOpen that then hands the name on, leaves a gap before the real open in which whoever may
// write the folder (a shared one, such as /tmp) can put a FIFO there, and the open then
// blocks until someone writes to it; no deadline reaches into a blocked open. SQLite also
// opens the -shm file inside the database file's xShmMap, which no xOpen sees. An open that
// cannot block, judged by the descriptor it gave, leaves no gap.
using OpenCall = int (*)(const char*, int, int);
using FchownCall = int (*)(int, uid_t, gid_t);
OpenCall originalOpen = nullptr;
FchownCall originalFchown = nullptr;

enum class Kind { kJournal, kWal, kShm };

// Which neighbour `name` is, and the database's name in `database`; nullopt for any other
// file (the database itself, temporary files, /dev/urandom).
std::optional<Kind> neighbourOf(std::string_view name, std::string_view& database) {
  static constexpr std::pair<std::string_view, Kind> kSuffixes[] = {
      {"-journal", Kind::kJournal}, {"-wal", Kind::kWal}, {"-shm", Kind::kShm}};
  for (const auto& [suffix, kind] : kSuffixes) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      database = name.substr(0, name.size() - suffix.size());
      return kind;
    }
  }
  return std::nullopt;
}

const char* typeName(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of no kind that this program knows";
}

// What the guard found on this thread since the last clearNeighbourNotes(). SQLite passes
// nothing of its own through its open call, and a connection does all its file work on the
// thread that uses it, so the notes go by thread.
struct Notes {
  std::string notRegular;  // the refused file's name, with its type in notRegularType
  const char* notRegularType = "";
  std::string strangerWal;  // a refused -wal file, owned by strangerWalOwner
  uid_t strangerWalOwner = 0;
  std::string strangerJournal;  // a -journal file opened to see whether it is hot
  uid_t strangerJournalOwner = 0;
};
thread_local Notes notes;

// Whether `owner` is neither this process's user nor the owner of `database`. With no file at
// `database`, the name is no neighbour's but a database's own ("x-wal" opened by that name).
bool isStranger(uid_t owner, std::string_view database) {
  if (owner == ::geteuid()) return false;
  struct stat info {};
  return ::stat(std::string(database).c_str(), &info) == 0 && info.st_uid != owner;
}

int refuse(int fd) {
  ::close(fd);
  errno = EPERM;
  return -1;
}

// SQLite's open call: unchanged for every file but a neighbour.
int guardedOpen(const char* name, int flags, int mode) {
  std::string_view database;
  const std::optional<Kind> kind = neighbourOf(name, database);
  if (!kind) return originalOpen(name, flags, mode);
  // O_NONBLOCK lets a FIFO open at once; O_NOFOLLOW keeps a link from naming one elsewhere.
  const int fd = originalOpen(name, flags | O_NONBLOCK | O_NOFOLLOW, mode);
  struct stat info {};
  if (fd < 0) {
    const int error = errno;
    if (::lstat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
      notes.notRegular = name;
      notes.notRegularType = typeName(info.st_mode);
    }
    errno = error;
    return -1;
  }
  if (::fstat(fd, &info) != 0) return refuse(fd);
  if (!S_ISREG(info.st_mode)) {
    notes.notRegular = name;
    notes.notRegularType = typeName(info.st_mode);
    return refuse(fd);
  }
  if ((flags & O_NONBLOCK) == 0) {
    // Back to the blocking file SQLite asked for; a failed read of the flags writes none.
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) < 0) return refuse(fd);
  }
  if (isStranger(info.st_uid, database)) {
    // Frames in a -wal file replace the database's pages for the reader: a stranger's would
    // have this program upload what the stranger wrote.
    if (*kind == Kind::kWal) {
      notes.strangerWal = name;
      notes.strangerWalOwner = info.st_uid;
      return refuse(fd);
    }
    // A journal is only looked at, to see whether it is hot; a read-only reader never
    // applies one, so it is named only when SQLite finds it hot.
    if (*kind == Kind::kJournal) {
      notes.strangerJournal = name;
      notes.strangerJournalOwner = info.st_uid;
    }
  }
  return fd;
}

// SQLite's fchown call. Run as root, SQLite gives every -journal and -wal file it opens to the
// database's owner, so that the owner can still write them; for a file that it made itself.
// One that another user already owns stays theirs: a reader changes nothing, and the next run
// must still see whose it is.
int guardedFchown(int fd, uid_t owner, gid_t group) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_uid != ::geteuid() && info.st_uid != owner) return 0;
  return originalFchown(fd, owner, group);
}

// Replaces SQLite's system call `name` of `vfs` with `replacement`, keeping the original in
// `original`.
template <typename Call>
bool replaceCall(sqlite3_vfs* vfs, const char* name, Call replacement, Call& original) {
  original = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
  return original != nullptr &&
         vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement)) ==
             SQLITE_OK;
}

const char* const kRemedy =
    "remove it, or keep the database in a folder that only you can write, then sync again.";

std::string ownedBy(uid_t owner) {
  return " owned by another user (uid " + std::to_string(owner) +
         "), neither the database's owner nor you";
}

}  // namespace

bool guardNeighbourFiles() {
  static const bool installed = [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr ||
        vfs->xSetSystemCall == nullptr) {
      return false;
    }
    return replaceCall<OpenCall>(vfs, "open", &guardedOpen, originalOpen) &&
           replaceCall<FchownCall>(vfs, "fchown", &guardedFchown, originalFchown);
  }();
  return installed;
}

void clearNeighbourNotes() { notes = Notes{}; }

std::optional<std::string> neighbourProblem(const std::string& path, int code) {
  const std::string where = "The local health database at " + path;
  if (!notes.notRegular.empty()) {
    return where + " has a " + notes.notRegular + " that is not a regular file (" +
           notes.notRegularType + "). The recorder app never makes one: " + kRemedy;
  }
  if (!notes.strangerWal.empty()) {
    return where + " has a " + notes.strangerWal + ownedBy(notes.strangerWalOwner) +
           ", so its changes were not read: " + kRemedy;
  }
  if (code == SQLITE_READONLY_ROLLBACK && !notes.strangerJournal.empty()) {
    return where + " has a hot journal " + notes.strangerJournal +
           ownedBy(notes.strangerJournalOwner) +
           ". It was not applied, and the recorder app should not apply it either: " + kRemedy;
  }
  return std::nullopt;
}

}  // namespace vantorel
