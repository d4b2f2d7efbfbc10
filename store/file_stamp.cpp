// Whether a database file changed while it was read without locks.
#include "store/file_stamp.h"

#include <filesystem>
#include <system_error>

#include "store/file_times.h"

namespace vantorel {

FileStamp fileStampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true,
          static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size),
          modifiedNs(info),
          changedNs(info)};
}

bool changedSince(const std::string& path, const FileStamp& before) {
  std::error_code error;
  const bool walBeside = std::filesystem::exists(path + "-wal", error);
  // A -wal file that cannot even be looked for counts as one.
  if (walBeside || error) return true;
  return !before.found || fileStampOf(path) != before;
}

}  // namespace vantorel
