// A temporary directory that is removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace vantorel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes `text` to `file`, creating its parent directories.
void writeFile(const std::filesystem::path& file, const std::string& text);
// The whole content of `file`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// The permission bits of `path` (e.g. 0600).
unsigned permissionBits(const std::filesystem::path& path);

}  // namespace vantorel::test
