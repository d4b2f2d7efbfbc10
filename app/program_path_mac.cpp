// macOS: dyld names the executable it loaded; links are resolved afterwards.
#include "app/program_path.h"

#include <mach-o/dyld.h>

#include <cstdint>
#include <string>
#include <system_error>

namespace vantorel {

std::optional<std::filesystem::path> programPath() {
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // fails, and sets the size that is needed
  std::string buffer(size, '\0');
  if (size == 0 || _NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
  buffer.resize(buffer.find('\0'));
  std::error_code error;
  auto path = std::filesystem::canonical(buffer, error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace vantorel
