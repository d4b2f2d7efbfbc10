// The part of the shared-object check that every format shares: the file, and its ranges.
#include "app/shared_object.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

std::optional<std::string> sharedObjectFault(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return "it is not a regular file";
  return shared_object::formatFault(fd, static_cast<std::uint64_t>(status.st_size));
}

namespace shared_object {

bool readAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  return ::pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

std::optional<std::string> rangeFault(const std::string& what, std::uint64_t offset,
                                      std::uint64_t length, std::uint64_t end) {
  if (offset <= end && length <= end - offset) return std::nullopt;
  return "it ends at byte " + std::to_string(end) + ", but its " + what + " ends at byte " +
         std::to_string(offset + length);
}

}  // namespace shared_object
}  // namespace vantorel
