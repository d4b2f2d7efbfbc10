// macOS keeps a file's times in st_mtimespec and st_ctimespec.
#include "store/file_times.h"

namespace vantorel {

std::int64_t modifiedNs(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtimespec.tv_sec) * 1000000000 +
         info.st_mtimespec.tv_nsec;
}

std::int64_t changedNs(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_ctimespec.tv_sec) * 1000000000 +
         info.st_ctimespec.tv_nsec;
}

}  // namespace vantorel
