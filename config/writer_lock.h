// The writers' lock of config.json: one writer at a time, in this process and in others.
#pragma once

#include <chrono>
#include <filesystem>

#include "base/file_lock.h"

namespace vantorel {

// This process's turn among its writers, held for the object's lifetime. Throws
// std::system_error naming `lockFile` when the turn did not come by `deadline`.
class TurnHeld {
 public:
  TurnHeld(const std::filesystem::path& lockFile, std::chrono::milliseconds wait,
           std::chrono::steady_clock::time_point deadline);
  TurnHeld(const TurnHeld&) = delete;
  TurnHeld& operator=(const TurnHeld&) = delete;
  ~TurnHeld();
};

// The writers' lock: this process's turn, then an exclusive flock on `lockFile`, held for
// the object's lifetime. Waits at most `wait` for both together; throws std::system_error
// when the lock was not had in time or the lock file cannot be opened.
class WriterLock {
 public:
  WriterLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait);

 private:
  std::chrono::steady_clock::time_point deadline_;
  TurnHeld turn_;
  FileLock lock_;  // closed, and so unlocked, before the turn ends: members go in reverse
};

}  // namespace vantorel
