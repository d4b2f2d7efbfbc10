// One tray app per user: an exclusive lock on a file in the configuration directory.
#pragma once

#include <filesystem>
#include <optional>

namespace vantorel {

// Holds an flock(2) lock for as long as it lives; the kernel drops it when the process ends,
// however it ends. Move-only.
class InstanceLock {
 public:
  // Takes the lock on `file` (created owner-only, with its directory 0700, when missing).
  // nullopt when another process (or another InstanceLock) holds it. Throws
  // std::system_error when the file cannot be created or opened.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& file);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock file beside `configFile` (the tray app's, never taken by one-shot runs).
std::filesystem::path instanceLockFile(const std::filesystem::path& configFile);

}  // namespace vantorel
