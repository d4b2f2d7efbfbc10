// The runtime folder of freedesktop systems: XDG_RUNTIME_DIR, when it is safe to use.
#include "config/runtime_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include "config/environment.h"

namespace vantorel {

std::optional<std::filesystem::path> userRuntimeDirectory() {
  const auto value = environmentValue("XDG_RUNTIME_DIR");
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  // Another user's folder, or one others can write, could hold the lock against us.
  struct stat status {};
  if (::stat(value->c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::nullopt;
  }
  return std::filesystem::path(*value);
}

}  // namespace vantorel
