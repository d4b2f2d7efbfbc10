// The ownership rule for files that the program loads, applied from the file up to the root.
#include "base/file_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <system_error>

namespace vantorel {
namespace {

std::optional<std::string> entryReason(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return path.string() + " cannot be examined: " + std::strerror(errno);
  }
  if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
    return path.string() + " is owned by uid " + std::to_string(status.st_uid);
  }
  const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // A sticky folder lets others add entries but not replace ours; what lies below it on the
  // way is judged on its own.
  const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
  if (othersWrite && !sticky) return path.string() + " can be written by others";
  return std::nullopt;
}

// `path` must be absolute and free of links, as canonical() makes it.
std::optional<std::string> chainReason(const std::filesystem::path& path) {
  for (auto at = path;; at = at.parent_path()) {
    if (auto reason = entryReason(at)) return reason;
    if (at == at.root_path()) return std::nullopt;
  }
}

// Whoever owns a link, or can write the folder that holds it, can point it elsewhere: the owner
// and the folders of every link met on the way to `file` (folder links and each hop of a chain
// alike) are judged.
std::optional<std::string> linksReason(const std::filesystem::path& file) {
  constexpr int kMostHops = 40;  // as the kernel's own limit
  const std::filesystem::path absolute = std::filesystem::absolute(file);
  const std::filesystem::path below = absolute.relative_path();
  std::deque<std::filesystem::path> rest(below.begin(), below.end());
  std::filesystem::path at = absolute.root_path();  // resolved so far: free of links
  int hops = 0;
  while (!rest.empty()) {
    const std::filesystem::path part = rest.front();
    rest.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    const std::filesystem::path next = at / part;
    struct stat status {};
    if (::lstat(next.c_str(), &status) != 0) {
      return next.string() + " cannot be examined: " + std::strerror(errno);
    }
    if (!S_ISLNK(status.st_mode)) {
      at = next;
      continue;
    }
    if (++hops > kMostHops) return file.string() + " cannot be examined: too many links";
    // In a sticky folder another user's link can be swapped by that user; a link's own mode
    // bits mean nothing, so only its owner is judged.
    if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
      return next.string() + " is a link owned by uid " + std::to_string(status.st_uid);
    }
    if (auto reason = chainReason(at)) return reason;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(next, error);
    if (error) return next.string() + " cannot be examined: " + error.message();
    if (target.is_absolute()) at = target.root_path();
    const std::filesystem::path targetBelow = target.relative_path();
    rest.insert(rest.begin(), targetBelow.begin(), targetBelow.end());
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> untrustedReason(const std::filesystem::path& file) {
  std::error_code error;
  const auto real = std::filesystem::canonical(file, error);
  if (error) return file.string() + " cannot be examined: " + error.message();
  if (auto reason = chainReason(real)) return reason;
  return linksReason(file);
}

}  // namespace vantorel
