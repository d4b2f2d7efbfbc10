// The single-instance lock: a FileLock on a file that nobody else writes.
#include "config/instance_lock.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "config/runtime_directory.h"
#include "config/runtime_file.h"

namespace vantorel {

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file) {
  return acquire(file, nullptr);
}

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file,
                                                  LockCall lockCall) {
  makeOwnerOnlyDirectory(file.parent_path());
  FileLock fileLock(file, lockCall);
  // `vantorel-helper --status` holds a shared lock on the file for a moment to see whether a
  // tray app runs; a tray app starting just then must not take that for a running instance.
  // A running instance holds its lock for good, so a short wait tells the two apart.
  using std::chrono::milliseconds;
  InstanceLock lock;
  switch (fileLock.lockExclusive(milliseconds(180), milliseconds(20))) {
    case FileLock::Outcome::kBusy:
      return std::nullopt;
    case FileLock::Outcome::kUnsupported:
      lock.unlockedReason_ =
          file.string() + " cannot be locked (" + std::strerror(fileLock.unsupportedError()) + ")";
      break;
    case FileLock::Outcome::kLocked:
      lock.lock_.emplace(std::move(fileLock));
      break;
  }
  return lock;
}

std::optional<InstanceLock> InstanceLock::acquireFirst(
    const std::vector<std::filesystem::path>& files) {
  std::optional<std::system_error> firstError;
  std::optional<InstanceLock> unlocked;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<InstanceLock> lock;
    try {
      lock = acquire(files[i]);
    } catch (const std::system_error& error) {
      if (!firstError) firstError = error;
      continue;
    }
    if (!lock) return std::nullopt;
    if (!lock->held()) {
      if (!unlocked) unlocked = std::move(lock);
      continue;
    }
    for (std::size_t later = i + 1; later < files.size(); ++later) {
      if (lockHeldElsewhere(files[later])) return std::nullopt;
    }
    return lock;
  }
  if (unlocked) return unlocked;
  if (firstError) throw *firstError;
  throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                          "No place for the single-instance lock");
}

std::vector<std::filesystem::path> instanceLockFiles(const std::filesystem::path& configFile) {
  std::vector<std::filesystem::path> files = {configFile.parent_path() / "helper.lock"};
  if (const auto runtime = appRuntimeDirectory()) {
    files.push_back(*runtime / "helper.lock");
  }
  return files;
}

bool instanceRunning(const std::vector<std::filesystem::path>& lockFiles) {
  for (const auto& file : lockFiles) {
    if (lockHeldElsewhere(file)) return true;
  }
  return false;
}

}  // namespace vantorel
