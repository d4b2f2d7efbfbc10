// What tells whether a database file changed under a reader that holds no lock on it.
#pragma once

#include <cstdint>
#include <string>

namespace vantorel {

// The file's identity (a file renamed over it is another one), size and both time stamps:
// the change time moves with every write even when the modification time is set back.
struct FileStamp {
  bool found = false;  // false when the file could not be looked at
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp fileStampOf(const std::string& path);

// True when `path` is no longer the file stamped `before`, or a -wal file now lies beside
// it (a writer in WAL mode has one while it has the database open).
bool changedSince(const std::string& path, const FileStamp& before);

}  // namespace vantorel
