// Reading config.json: bounded, never blocking, with the reason when it cannot be used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/file_descriptor.h"
#include "base/file_read.h"
#include "base/kept_numbers.h"
#include "config/config.h"

namespace vantorel {

ConfigReading readConfigExplained(const std::filesystem::path& file) {
  const auto unusable = [](std::string problem) {
    return ConfigReading{std::nullopt, std::move(problem)};
  };
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that never comes; a regular
  // file reads the same either way.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    return unusable(std::string("it cannot be opened: ") + std::strerror(errno));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0)
    return unusable(std::string("it cannot be examined: ") + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return unusable("it is not a regular file");
  const std::string tooLarge = "it is larger than " + std::to_string(kMaxConfigBytes) + " bytes";
  if (static_cast<std::uintmax_t>(status.st_size) > kMaxConfigBytes) return unusable(tooLarge);
  // The size can change between fstat and read: one byte more than the cap tells.
  const auto text = readAtMost(fd.get(), kMaxConfigBytes + 1);
  if (!text) return unusable(std::string("it cannot be read: ") + std::strerror(errno));
  if (text->size() > kMaxConfigBytes) return unusable(tooLarge);
  auto value = parseKeepingNumbers(*text);
  if (!value) return unusable("it is not valid JSON");
  if (!value->is_object()) return unusable("its top level is not a JSON object");
  return {std::move(value), {}};
}

std::optional<ConfigDictionary> readConfig(const std::filesystem::path& file) {
  return readConfigExplained(file).dictionary;
}

}  // namespace vantorel
