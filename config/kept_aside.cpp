// Keeping an unusable config.json aside: a second name for the user's own file, or a name
// reserved for bytes that are renamed onto it just before the new file takes their place.
#include "config/kept_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/iso_time.h"
#include "config/file_step.h"

namespace vantorel {
namespace {

// FILE.unreadable-<UTC time>, with "-N" when `attempt` is above 1.
std::string keptName(const std::filesystem::path& file, int attempt) {
  std::string stamp = isoNow();
  std::erase(stamp, ':');
  const std::string base = file.string() + ".unreadable-" + stamp;
  return attempt == 1 ? base : base + "-" + std::to_string(attempt);
}

}  // namespace

KeptAside::KeptAside(const std::filesystem::path& file) : file_(file) {
  // A link's target is not replaced by the write, nor is a FIFO's or device's content kept
  // in the file system: only a regular file holds bytes that the write would lose.
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  mode_ = status.st_mode & 0700;
  const bool own = status.st_uid == ::geteuid();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string name = keptName(file, attempt);
    if (own && ::link(file.c_str(), name.c_str()) == 0) {
      take(name, How::kLinked);
      return;
    }
    if (own && errno == EEXIST) continue;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      take(name, How::kReserved);
      return;
    }
    if (errno != EEXIST) failStep("Could not keep the unreadable configuration file as", name);
  }
  failStep("Could not keep the unreadable configuration file as", keptName(file, 1), EEXIST);
}

void KeptAside::beforeReplace() {
  if (how_ != How::kReserved) return;
  if (::rename(file_.c_str(), kept_.c_str()) != 0)
    failStep("Could not keep the unreadable configuration file as", kept_);
  how_ = How::kMoved;
}

std::optional<std::filesystem::path> KeptAside::keep() {
  if (how_ == How::kNothing) return std::nullopt;
  // Best effort after the fact: another user's file keeps its mode, in a 0700 folder.
  if (how_ == How::kMoved) ::chmod(kept_.c_str(), mode_);
  how_ = How::kNothing;
  return kept_;
}

void KeptAside::take(const std::string& name, How how) {
  kept_ = name;
  how_ = how;
  if (how == How::kLinked && ::chmod(name.c_str(), mode_) != 0) {
    const int error = errno;
    undo();
    failStep("Could not set the permissions of", name, error);
  }
}

void KeptAside::undo() noexcept {
  if (how_ == How::kMoved) {
    ::rename(kept_.c_str(), file_.c_str());
  } else if (how_ != How::kNothing) {
    ::unlink(kept_.c_str());
  }
  how_ = How::kNothing;
}

}  // namespace vantorel
