// One tray app per user: an exclusive lock on a file in the configuration directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantorel {

// Holds an flock(2) lock for as long as it lives; the kernel drops it when the process ends,
// however it ends. Move-only.
class InstanceLock {
 public:
  // The locking call, flock(2) itself in the program; tests pass one that fails the way a
  // file system without locks does.
  using LockCall = int (*)(int fd, int operation);

  // Takes the lock on `file` (created owner-only, with its directory 0700, when missing).
  // nullopt when another process (or another InstanceLock) holds it. When the file system
  // cannot lock at all (ENOTSUP, EOPNOTSUPP or ENOLCK, as on some network home
  // directories) the result holds nothing: held() is false and unlockedReason() says why,
  // so that the app can still start. Throws std::system_error when the file cannot be
  // created or opened, or the lock fails for another reason.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& file);
  static std::optional<InstanceLock> acquire(const std::filesystem::path& file, LockCall lock);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // True when this object holds the lock.
  bool held() const { return fd_ >= 0; }
  // Empty when held(); else the file and the system's words, e.g.
  // "/home/u/.config/vantorel/helper.lock cannot be locked (Operation not supported)".
  const std::string& unlockedReason() const { return unlockedReason_; }

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  void close() noexcept;

  int fd_ = -1;  // the open lock file while the lock is held
  std::string unlockedReason_;
};

// The lock file beside `configFile` (the tray app's, never taken by one-shot runs).
std::filesystem::path instanceLockFile(const std::filesystem::path& configFile);

}  // namespace vantorel
