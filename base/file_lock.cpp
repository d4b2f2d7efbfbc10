// Opening lock files and taking their locks, with a time limit flock itself lacks.
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace vantorel {

FileLock::FileLock(std::filesystem::path file, LockCall lockCall)
    : file_(std::move(file)),
      lockCall_(lockCall ? lockCall : &::flock),
      fd_(::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
  if (!fd_.valid()) {
    throw std::system_error(errno, std::generic_category(), "Could not open " + file_.string());
  }
}

FileLock::Outcome FileLock::lockExclusive(std::chrono::milliseconds wait,
                                          std::chrono::milliseconds interval) {
  if (held_) return Outcome::kLocked;
  // flock cannot wait with a time limit; trying again every few milliseconds can.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (lockCall_(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (locksUnsupported(error)) {
      unsupportedError_ = error;
      return Outcome::kUnsupported;
    }
    if (error != EWOULDBLOCK) {
      throw std::system_error(error, std::generic_category(), "Could not lock " + file_.string());
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return Outcome::kBusy;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, interval));
  }
  held_ = true;
  return Outcome::kLocked;
}

bool lockHeldElsewhere(const std::filesystem::path& file) {
  // O_NONBLOCK: a FIFO planted in the file's place does not wait for a writer.
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return false;
  // Closing the descriptor also drops the probe's own shared lock.
  return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace vantorel
