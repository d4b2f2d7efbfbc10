// One tray app per user: an exclusive lock on a file in the user's runtime folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

  // Takes the lock at the first of `files` (instanceLockFiles) that can hold one: a place
  // whose folder or file cannot be made, or whose file system has no locks, gives way to the
  // next. nullopt when a tray app holds the lock at any of them, the one taken or one after
  // it (where a tray app went whose first place failed). Throws the first place's error when
  // none can be locked or opened; with no file locks anywhere, the result holds nothing, as
  // acquire() says.
  static std::optional<InstanceLock> acquireFirst(const std::vector<std::filesystem::path>& files);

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

// Where the tray app's lock may live, in the order a tray app tries them: first beside
// `configFile` (~/.config/vantorel/helper.lock), a place that depends on the user and not on
// which variables a launcher set (a cron job, `su -l`, a display manager), so that one tray
// app runs per user; then vantorel/helper.lock in the user's runtime folder
// (userRuntimeDirectory), for a configuration folder that cannot hold a lock (read-only, or
// on a file system without locks). One-shot runs never take it.
std::vector<std::filesystem::path> instanceLockFiles(const std::filesystem::path& configFile);

// True when a tray app holds its lock at any of `lockFiles`. For `--status`: probes with a
// shared lock taken and dropped at once, and never creates a file.
bool instanceRunning(const std::vector<std::filesystem::path>& lockFiles);

}  // namespace vantorel
