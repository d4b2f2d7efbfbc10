// Replacing config.json atomically: a temporary file, synced, renamed over the old one.
#include "config/atomic_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/kept_numbers.h"
#include "config/file_step.h"
#include "config/file_sync.h"
#include "config/kept_aside.h"

namespace vantorel {
namespace {

// Removes a temporary file that did not make it into place.
struct TempFileGuard {
  std::string path;
  bool armed = true;
  ~TempFileGuard() {
    if (armed) ::unlink(path.c_str());
  }
};

// Holds back, on this thread, the signals that end a process by default, for as long as a
// temporary copy of the token exists: one that arrives meanwhile is delivered when this
// ends, after the rename or the removal. Blocking is local and undone on every path, where
// a handler would take the signals over for the whole process. What still gets through (a
// signal taken by another thread, SIGKILL) is cleaned up by the next write.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT}) sigaddset(&signals, signal);
    held_ = ::pthread_sigmask(SIG_BLOCK, &signals, &previous_) == 0;
  }
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;
  ~TerminatingSignalsHeld() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_{};
  bool held_ = false;
};

bool isTemporaryName(std::string_view name, std::string_view prefix) {
  // mkstemp fills its six X with letters and digits.
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(
      name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      });
}

}  // namespace

// Removes the temporary files that writers killed before their rename left beside `file`:
// each holds a copy of the token, and no later write reuses its random name. Only ours are
// removed: our name pattern, our user, a regular file. A symbolic link is left alone, and
// so is what it points to. Runs under the writers' lock, so no write in progress is
// disturbed. Best effort: what cannot be removed does not stop the write.
void removeStaleTemporaries(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(file.parent_path().c_str()), &::closedir);
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!isTemporaryName(entry->d_name, prefix)) continue;
    struct stat status {};
    if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
}

std::optional<std::filesystem::path> replaceFile(const ConfigDictionary& dictionary,
                                                 const std::filesystem::path& file, bool keepOld) {
  const std::filesystem::path dir = file.parent_path();
  const std::string text = dumpKeepingNumbers(dictionary) + "\n";
  // Larger than readConfig reads, it would read back as no configuration at all.
  if (text.size() > kMaxConfigBytes)
    failStep("The configuration is too large to write to", file, EFBIG);

  std::optional<std::filesystem::path> kept;
  {
    const TerminatingSignalsHeld held;
    // mkstemp creates a new file with a unique name, 0600 from the start, and never follows
    // a link, so a stale or planted temporary file cannot redirect the write.
    std::string temp = file.string() + ".tmp-XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) failStep("Could not create a temporary file in", dir);
    TempFileGuard guard{temp};
    if (::fchmod(fd.get(), 0600) != 0) failStep("Could not set the permissions of", temp);
    if (!writeFully(fd.get(), text)) failStep("Could not write", temp);
    if (syncToDisk(fd.get()) != 0) failStep("Could not flush", temp);
    if (fd.close() != 0) failStep("Could not close", temp);
    // Only now, with the new content safe on the disk: a write that fails before this point
    // (a full disk) has made no kept name to give up.
    std::optional<KeptAside> aside;
    if (keepOld) aside.emplace(file);
    if (aside) aside->beforeReplace();
    if (::rename(temp.c_str(), file.c_str()) != 0) failStep("Could not replace", file);
    guard.armed = false;
    if (aside) kept = aside->keep();
  }

  // Make the rename itself durable.
  FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) syncToDisk(dirFd.get());
  return kept;
}

}  // namespace vantorel
