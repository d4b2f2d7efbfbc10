// Reading config.json, and replacing it atomically under the writers' lock.
#include "config/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "base/file_descriptor.h"
#include "base/file_lock.h"
#include "base/file_read.h"
#include "base/iso_time.h"
#include "config/config_test_hook.h"
#include "config/file_sync.h"
#include "config/kept_numbers.h"

namespace vantorel {
namespace {

using for_testing::ConfigWriteStage;

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path,
                       int error = errno) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}

std::function<void(ConfigWriteStage)>& hookSlot() {  // guarded by hookMutex()
  static std::function<void(ConfigWriteStage)> hook;
  return hook;
}

void reachStage(ConfigWriteStage stage) {
  std::function<void(ConfigWriteStage)> hook;
  {
    std::lock_guard lock(hookMutex());
    hook = hookSlot();
  }
  if (hook) hook(stage);
}

// Creates `dir` and its missing parents, asking 0700 for each one created.
void makeDirectories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      fail("Could not create the directory", partial);
    }
  }
}

void writeAll(int fd, const std::string& text, const std::filesystem::path& path) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Could not write", path);
    written += static_cast<size_t>(n);
  }
}

// Removes a temporary file that did not make it into place.
struct TempFileGuard {
  std::string path;
  bool armed = true;
  ~TempFileGuard() {
    if (armed) ::unlink(path.c_str());
  }
};

// Holds back, on this thread, the signals that end a process by default, for as long as a
// temporary copy of the token exists: one that arrives meanwhile is delivered when this
// ends, after the rename or the removal. Blocking is local and undone on every path, where
// a handler would take the signals over for the whole process. What still gets through (a
// signal taken by another thread, SIGKILL) is cleaned up by the next write.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT}) sigaddset(&signals, signal);
    held_ = ::pthread_sigmask(SIG_BLOCK, &signals, &previous_) == 0;
  }
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;
  ~TerminatingSignalsHeld() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_{};
  bool held_ = false;
};

std::string describeWait(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

[[noreturn]] void lockNotHad(const std::filesystem::path& lockFile,
                             std::chrono::milliseconds wait) {
  fail("Another writer held the lock for more than " + describeWait(wait) + ":", lockFile,
       EWOULDBLOCK);
}

// The writers of this process take turns here before the flock. The flock alone would keep
// them apart too, but this turn is what ThreadSanitizer sees, and it still holds on a file
// system without flock. (A condition variable, not std::timed_mutex: ThreadSanitizer misses
// the timed lock of the latter.)
class ProcessTurn {
 public:
  // Waits until `deadline` for the turn; false when it did not come.
  bool take(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (taken_) {
      lock.unlock();
      reachStage(ConfigWriteStage::kLockBusy);
      lock.lock();
    }
    if (!free_.wait_until(lock, deadline, [this] { return !taken_; })) return false;
    taken_ = true;
    return true;
  }
  void give() {
    {
      std::lock_guard lock(mutex_);
      taken_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  bool taken_ = false;  // guarded by mutex_
};

ProcessTurn& processTurn() {
  static ProcessTurn turn;
  return turn;
}

// This process's turn, held for the object's lifetime.
class TurnHeld {
 public:
  TurnHeld(const std::filesystem::path& lockFile, std::chrono::milliseconds wait,
           std::chrono::steady_clock::time_point deadline) {
    if (!processTurn().take(deadline)) lockNotHad(lockFile, wait);
  }
  TurnHeld(const TurnHeld&) = delete;
  TurnHeld& operator=(const TurnHeld&) = delete;
  ~TurnHeld() { processTurn().give(); }
};

// The writers' lock: this process's turn, then an exclusive flock on the lock file, held
// for the object's lifetime.
class WriterLock {
 public:
  WriterLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait)
      : deadline_(std::chrono::steady_clock::now() + wait),
        turn_(lockFile, wait, deadline_),
        lock_(lockFile) {
    auto outcome = lock_.lockExclusive(std::chrono::milliseconds(0));
    if (outcome == FileLock::Outcome::kBusy) {
      reachStage(ConfigWriteStage::kLockBusy);
      outcome = lock_.lockExclusive(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 deadline_ - std::chrono::steady_clock::now()),
                                             std::chrono::milliseconds(0)));
    }
    // kUnsupported goes ahead: some network file systems have no flock, and refusing every
    // write there would lose tokens for good; the writers of this process still take turns.
    if (outcome == FileLock::Outcome::kBusy) lockNotHad(lockFile, wait);
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
  TurnHeld turn_;
  FileLock lock_;  // closed, and so unlocked, before the turn ends: members go in reverse
};

bool isTemporaryName(std::string_view name, std::string_view prefix) {
  // mkstemp fills its six X with letters and digits.
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(
      name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      });
}

// Removes the temporary files that writers killed before their rename left beside `file`:
// each holds a copy of the token, and no later write reuses its random name. Only ours are
// removed: our name pattern, our user, a regular file. A symbolic link is left alone, and
// so is what it points to. Runs under the writers' lock, so no write in progress is
// disturbed. Best effort: what cannot be removed does not stop the write.
void removeStaleTemporaries(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(file.parent_path().c_str()), &::closedir);
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!isTemporaryName(entry->d_name, prefix)) continue;
    struct stat status {};
    if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
}

// FILE.unreadable-<UTC time>, with "-N" when `attempt` is above 1.
std::string keptName(const std::filesystem::path& file, int attempt) {
  std::string stamp = isoNow();
  std::erase(stamp, ':');
  const std::string base = file.string() + ".unreadable-" + stamp;
  return attempt == 1 ? base : base + "-" + std::to_string(attempt);
}

// The bytes of a file that is there but cannot be used, kept under a name of their own while
// the write that replaces the file finishes. Until keep() the name is given up again when the
// object goes, and the file is back where it was: a save that fails, and is retried on a full
// disk, leaves no growing list of copies behind.
//
// The user's own file gets a second name (a hard link): nothing is copied, and the old file
// is replaced in one rename as every write does. A link to another user's file is refused
// where fs.protected_hardlinks is set, and the user could not change its mode anyway, but
// renaming it in the user's own folder works; so is any file that cannot be linked. Its bytes
// are renamed aside, onto a name reserved with O_EXCL so that an earlier kept file is never
// replaced, just before the new file takes its place. That is safer than a copy by content,
// which needs the file to be readable and as much free space again, and safer than
// replacing it, which would lose bytes that someone may still need (root's, say). For a
// moment there is then no config.json, but readers cannot tell that from the unusable file:
// both read as no configuration, and writers wait for the lock.
class KeptAside {
 public:
  explicit KeptAside(const std::filesystem::path& file) : file_(file) {
    // A link's target is not replaced by the write, nor is a FIFO's or device's content kept
    // in the file system: only a regular file holds bytes that the write would lose.
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    mode_ = status.st_mode & 0700;
    const bool own = status.st_uid == ::geteuid();
    for (int attempt = 1; attempt <= 100; ++attempt) {
      const std::string name = keptName(file, attempt);
      if (own && ::link(file.c_str(), name.c_str()) == 0) {
        take(name, How::kLinked);
        return;
      }
      if (own && errno == EEXIST) continue;
      const int fd =
          ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::close(fd);
        take(name, How::kReserved);
        return;
      }
      if (errno != EEXIST) fail("Could not keep the unreadable configuration file as", name);
    }
    fail("Could not keep the unreadable configuration file as", keptName(file, 1), EEXIST);
  }
  KeptAside(const KeptAside&) = delete;
  KeptAside& operator=(const KeptAside&) = delete;
  ~KeptAside() { undo(); }

  // Right before the new file is renamed into place.
  void beforeReplace() {
    if (how_ != How::kReserved) return;
    if (::rename(file_.c_str(), kept_.c_str()) != 0)
      fail("Could not keep the unreadable configuration file as", kept_);
    how_ = How::kMoved;
  }

  // The write is done: the kept name stays. Returns it, or nullopt when nothing was kept.
  std::optional<std::filesystem::path> keep() {
    if (how_ == How::kNothing) return std::nullopt;
    // Best effort after the fact: another user's file keeps its mode, in a 0700 folder.
    if (how_ == How::kMoved) ::chmod(kept_.c_str(), mode_);
    how_ = How::kNothing;
    return kept_;
  }

 private:
  enum class How { kNothing, kLinked, kReserved, kMoved };

  void take(const std::string& name, How how) {
    kept_ = name;
    how_ = how;
    if (how == How::kLinked && ::chmod(name.c_str(), mode_) != 0) {
      const int error = errno;
      undo();
      fail("Could not set the permissions of", name, error);
    }
  }

  // Gives up the kept name: the old file never left its own.
  void undo() noexcept {
    if (how_ == How::kMoved) {
      ::rename(kept_.c_str(), file_.c_str());
    } else if (how_ != How::kNothing) {
      ::unlink(kept_.c_str());
    }
    how_ = How::kNothing;
  }

  std::filesystem::path file_;
  std::filesystem::path kept_;
  mode_t mode_ = 0600;
  How how_ = How::kNothing;
};

// The write itself; the caller holds the writers' lock. With `keepOld`, the old file's bytes
// are kept aside first (KeptAside) and the kept name is returned.
std::optional<std::filesystem::path> replaceFile(const ConfigDictionary& dictionary,
                                                 const std::filesystem::path& file,
                                                 bool keepOld = false) {
  const std::filesystem::path dir = file.parent_path();
  const std::string text = dumpKeepingNumbers(dictionary) + "\n";
  // Larger than readConfig reads, it would read back as no configuration at all.
  if (text.size() > kMaxConfigBytes)
    fail("The configuration is too large to write to", file, EFBIG);

  std::optional<std::filesystem::path> kept;
  {
    const TerminatingSignalsHeld held;
    // mkstemp creates a new file with a unique name, 0600 from the start, and never follows
    // a link, so a stale or planted temporary file cannot redirect the write.
    std::string temp = file.string() + ".tmp-XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) fail("Could not create a temporary file in", dir);
    TempFileGuard guard{temp};
    if (::fchmod(fd.get(), 0600) != 0) fail("Could not set the permissions of", temp);
    writeAll(fd.get(), text, temp);
    if (syncToDisk(fd.get()) != 0) fail("Could not flush", temp);
    if (fd.close() != 0) fail("Could not close", temp);
    // Only now, with the new content safe on the disk: a write that fails before this point
    // (a full disk) has made no kept name to give up.
    std::optional<KeptAside> aside;
    if (keepOld) aside.emplace(file);
    if (aside) aside->beforeReplace();
    if (::rename(temp.c_str(), file.c_str()) != 0) fail("Could not replace", file);
    guard.armed = false;
    if (aside) kept = aside->keep();
  }

  // Make the rename itself durable.
  FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) syncToDisk(dirFd.get());
  return kept;
}

// Runs `write` with the directory in place (0700), the writers' lock held, and what killed
// writers left behind removed.
template <typename Write>
auto underWriterLock(const std::filesystem::path& file, std::chrono::milliseconds wait,
                     Write write) {
  const std::filesystem::path dir = file.parent_path();
  makeDirectories(dir);
  if (::chmod(dir.c_str(), 0700) != 0) fail("Could not set the permissions of", dir);
  const WriterLock lock(configLockFile(file), wait);
  removeStaleTemporaries(file);
  return write();
}

}  // namespace

std::filesystem::path configFileURL(const std::string& home) {
  return std::filesystem::path(home) / ".config" / "vantorel" / "config.json";
}

std::filesystem::path configLockFile(const std::filesystem::path& file) {
  return file.parent_path() / "config.lock";
}

ConfigReading readConfigExplained(const std::filesystem::path& file) {
  const auto unusable = [](std::string problem) {
    return ConfigReading{std::nullopt, std::move(problem)};
  };
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that never comes; a regular
  // file reads the same either way.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    return unusable(std::string("it cannot be opened: ") + std::strerror(errno));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0)
    return unusable(std::string("it cannot be examined: ") + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return unusable("it is not a regular file");
  const std::string tooLarge = "it is larger than " + std::to_string(kMaxConfigBytes) + " bytes";
  if (static_cast<std::uintmax_t>(status.st_size) > kMaxConfigBytes) return unusable(tooLarge);
  // The size can change between fstat and read: one byte more than the cap tells.
  const auto text = readAtMost(fd.get(), kMaxConfigBytes + 1);
  if (!text) return unusable(std::string("it cannot be read: ") + std::strerror(errno));
  if (text->size() > kMaxConfigBytes) return unusable(tooLarge);
  auto value = parseKeepingNumbers(*text);
  if (!value) return unusable("it is not valid JSON");
  if (!value->is_object()) return unusable("its top level is not a JSON object");
  return {std::move(value), {}};
}

std::optional<ConfigDictionary> readConfig(const std::filesystem::path& file) {
  return readConfigExplained(file).dictionary;
}

void writeConfig(const ConfigDictionary& dictionary, const std::filesystem::path& file) {
  underWriterLock(file, kConfigLockWait, [&] { replaceFile(dictionary, file); });
}

bool updateConfig(const std::filesystem::path& file, const ConfigChange& change,
                  std::chrono::milliseconds lockWait) {
  return underWriterLock(file, lockWait, [&] {
    auto current = readConfig(file);
    reachStage(ConfigWriteStage::kRead);
    const auto next = change(std::move(current));
    if (next) replaceFile(*next, file);
    return next.has_value();
  });
}

ConfigUpdate updateConfigKeepingUnusable(const std::filesystem::path& file,
                                         const ConfigChange& change,
                                         std::chrono::milliseconds lockWait) {
  return underWriterLock(file, lockWait, [&] {
    ConfigReading current = readConfigExplained(file);
    reachStage(ConfigWriteStage::kRead);
    const auto next = change(std::move(current.dictionary));
    if (!next) return ConfigUpdate{};
    return ConfigUpdate{true, replaceFile(*next, file, !current.problem.empty())};
  });
}

std::string configWriteObstacle(const std::filesystem::path& file) {
  const auto cannot = [](const std::filesystem::path& path, const char* what) {
    return path.string() + " " + what + ": " + std::strerror(errno);
  };
  const std::filesystem::path dir = file.parent_path();
  // The write creates what is missing of the folder, in the nearest one that is there.
  std::filesystem::path existing = dir;
  struct stat status {};
  while (::stat(existing.c_str(), &status) != 0) {
    // ENOTDIR: a file higher up, which the next round finds.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    if (!missing || existing == existing.parent_path())
      return cannot(existing, "cannot be examined");
    existing = existing.parent_path();
  }
  if (!S_ISDIR(status.st_mode)) return existing.string() + " is not a directory";
  // The write makes its folder 0700, which only its owner (or root) may do.
  if (existing == dir && status.st_uid != ::geteuid() && ::geteuid() != 0)
    return "the directory " + dir.string() + " belongs to another user";
  if (::faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return cannot(existing, "cannot be written");
  if (existing != dir) return {};
  const std::filesystem::path lock = configLockFile(file);
  if (::lstat(lock.c_str(), &status) == 0 &&
      ::faccessat(AT_FDCWD, lock.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
    return cannot(lock, "cannot be opened");
  // A directory cannot be renamed over; anything else in its place can.
  if (::lstat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return "a directory is in the place of " + file.string();
  return {};
}

namespace for_testing {

void setConfigWriteHook(std::function<void(ConfigWriteStage)> hook) {
  std::lock_guard lock(hookMutex());
  hookSlot() = std::move(hook);
}

}  // namespace for_testing
}  // namespace vantorel
