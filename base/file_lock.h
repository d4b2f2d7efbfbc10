// FileLock: an advisory lock (flock) on a file of its own, the one way this program locks.
#pragma once

#include <chrono>
#include <filesystem>

#include "base/file_descriptor.h"

namespace vantorel {

// An open lock file and, once taken, an exclusive lock on it, held for as long as this
// object lives. The kernel drops the lock when the process ends, however it ends. Move-only.
class FileLock {
 public:
  // The locking call, flock(2) in the program; tests pass one that fails the way a file
  // system without locks does.
  using LockCall = int (*)(int fd, int operation);

  enum class Outcome {
    kLocked,       // this object holds the lock
    kBusy,         // another holder kept it for the whole wait
    kUnsupported,  // the file system has no locks at all (locksUnsupported)
  };

  // Opens `file`, creating it owner-only when missing. O_NOFOLLOW: a symbolic link planted in
  // its place is refused, never followed; O_CLOEXEC: no child process inherits the lock.
  // Throws std::system_error "Could not open FILE" when it cannot be opened.
  explicit FileLock(std::filesystem::path file, LockCall lockCall = nullptr);

  // Takes the exclusive lock, trying again every `interval` until `wait` has passed (one
  // try for a zero wait). Throws std::system_error "Could not lock FILE" for a failure other
  // than the three outcomes. Another call after kLocked returns kLocked at once.
  Outcome lockExclusive(std::chrono::milliseconds wait,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(5));

  bool held() const { return held_; }
  // The errno of kUnsupported, 0 before it.
  int unsupportedError() const { return unsupportedError_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  LockCall lockCall_;
  FileDescriptor fd_;
  bool held_ = false;
  int unsupportedError_ = 0;
};

// True when another open file holds a lock on `file` that keeps a shared lock out (an
// exclusive one). Probes with a shared lock taken and dropped at once, so the holder it
// looks for is kept from nothing for longer than that. Opens read only and never creates the
// file: false when it is missing, cannot be opened, or its file system has no locks.
bool lockHeldElsewhere(const std::filesystem::path& file);

}  // namespace vantorel
