// The writers' lock: a turn among this process's writers, then a flock among processes.
#include "config/writer_lock.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>

#include "config/config_test_hook.h"
#include "config/file_step.h"

namespace vantorel {
namespace {

using for_testing::ConfigWriteStage;
using for_testing::reachConfigWriteStage;

std::string describeWait(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

[[noreturn]] void lockNotHad(const std::filesystem::path& lockFile,
                             std::chrono::milliseconds wait) {
  failStep("Another writer held the lock for more than " + describeWait(wait) + ":", lockFile,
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
      reachConfigWriteStage(ConfigWriteStage::kLockBusy);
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

}  // namespace

TurnHeld::TurnHeld(const std::filesystem::path& lockFile, std::chrono::milliseconds wait,
                   std::chrono::steady_clock::time_point deadline) {
  if (!processTurn().take(deadline)) lockNotHad(lockFile, wait);
}

TurnHeld::~TurnHeld() { processTurn().give(); }

WriterLock::WriterLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait)
    : deadline_(std::chrono::steady_clock::now() + wait),
      turn_(lockFile, wait, deadline_),
      lock_(lockFile) {
  auto outcome = lock_.lockExclusive(std::chrono::milliseconds(0));
  if (outcome == FileLock::Outcome::kBusy) {
    reachConfigWriteStage(ConfigWriteStage::kLockBusy);
    outcome = lock_.lockExclusive(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline_ - std::chrono::steady_clock::now()),
                                           std::chrono::milliseconds(0)));
  }
  // kUnsupported goes ahead: some network file systems have no flock, and refusing every
  // write there would lose tokens for good; the writers of this process still take turns.
  if (outcome == FileLock::Outcome::kBusy) lockNotHad(lockFile, wait);
}

}  // namespace vantorel
