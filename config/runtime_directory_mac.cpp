// The runtime folder of macOS: the per-user temporary folder (/var/folders/…/T/).
#include "config/runtime_directory.h"

#include <unistd.h>

#include <climits>

namespace vantorel {

std::optional<std::filesystem::path> userRuntimeDirectory() {
  char buffer[PATH_MAX];
  const size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
  if (length == 0 || length > sizeof buffer) return std::nullopt;
  return std::filesystem::path(buffer);
}

}  // namespace vantorel
