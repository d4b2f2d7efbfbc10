// The single-instance lock: flock on a file that nobody else writes.
#include "menubar/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace vantorel {
namespace {

// `vantorel-helper --status` holds a shared lock on the file for a moment to see whether a
// tray app runs; a tray app starting just then must not take that for a running instance.
// A running instance holds its lock for good, so a few short retries tell the two apart.
bool lockWithRetries(InstanceLock::LockCall lockCall, int fd) {
  constexpr int kAttempts = 10;
  for (int attempt = 1;; ++attempt) {
    if (lockCall(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK || attempt == kAttempts) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file) {
  return acquire(file, &::flock);
}

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file,
                                                  LockCall lockCall) {
  const std::filesystem::path directory = file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) throw std::system_error(error, "Could not create " + directory.string());
  ::chmod(directory.c_str(), 0700);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "Could not open " + file.string());
  InstanceLock lock(fd);  // closes the descriptor on every path from here
  if (!lockWithRetries(lockCall, fd)) {
    const int cause = errno;
    if (cause == EWOULDBLOCK) return std::nullopt;
    if (!locksUnsupported(cause)) {
      throw std::system_error(cause, std::generic_category(), "Could not lock " + file.string());
    }
    lock.fd_.close();
    lock.unlockedReason_ = file.string() + " cannot be locked (" + std::strerror(cause) + ")";
  }
  return lock;
}

std::filesystem::path instanceLockFile(const std::filesystem::path& configFile) {
  return configFile.parent_path() / "helper.lock";
}

}  // namespace vantorel
