// The ownership rule for files that the program loads, applied from the file up to the root.
#include "base/file_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

}  // namespace

std::optional<std::string> untrustedReason(const std::filesystem::path& file) {
  std::error_code error;
  const auto real = std::filesystem::canonical(file, error);
  if (error) return file.string() + " cannot be examined: " + error.message();
  if (auto reason = chainReason(real)) return reason;
  const auto linkFolder =
      std::filesystem::canonical(std::filesystem::absolute(file).parent_path(), error);
  if (error) return file.parent_path().string() + " cannot be examined: " + error.message();
  if (linkFolder == real.parent_path()) return std::nullopt;
  return chainReason(linkFolder);
}

}  // namespace vantorel
