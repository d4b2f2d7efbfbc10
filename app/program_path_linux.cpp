// Linux: the kernel names the running executable in /proc/self/exe.
#include "app/program_path.h"

#include <system_error>

namespace vantorel {

std::optional<std::filesystem::path> programPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

}  // namespace vantorel
