// One tray app per user: an exclusive lock on a file in the user's runtime folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/file_lock.h"

namespace vantorel {

// Holds the tray app's lock for as long as it lives. Move-only.
class InstanceLock {
 public:
  using LockCall = FileLock::LockCall;

  // Takes the lock on `file` (created owner-only, with its directory 0700, when missing).
  // nullopt when another process (or another InstanceLock) holds it. When the file system
  // cannot lock at all (ENOTSUP, EOPNOTSUPP or ENOLCK, as on some network home
  // directories) the result holds nothing: held() is false and unlockedReason() says why,
  // so that the app can still start. Throws std::system_error when the directory cannot be
  // created or made 0700, the file cannot be opened, or the lock fails for another reason.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& file);
  static std::optional<InstanceLock> acquire(const std::filesystem::path& file, LockCall lock);

  // True when this object holds the lock.
  bool held() const { return lock_.has_value(); }
  // Empty when held(); else the file and the system's words, e.g.
  // "/run/user/1000/vantorel/helper.lock cannot be locked (Operation not supported)".
  const std::string& unlockedReason() const { return unlockedReason_; }

 private:
  InstanceLock() = default;

  std::optional<FileLock> lock_;  // while the lock is held
  std::string unlockedReason_;
};

// Where the tray app's lock lives: vantorel/helper.lock in the user's runtime folder
// (userRuntimeDirectory), so that a read-only configuration folder does not keep the app
// from starting; beside `configFile` when there is no such folder. One-shot runs never take
// it.
std::filesystem::path instanceLockFile(const std::filesystem::path& configFile);

// True when a tray app holds its lock on `lockFile`. For `--status`: probes with a shared
// lock taken and dropped at once, and never creates the file.
bool instanceRunning(const std::filesystem::path& lockFile);

}  // namespace vantorel
