// Owner-only folders and files in the user's runtime folder.
#include "config/runtime_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/file_descriptor.h"
#include "config/runtime_directory.h"

namespace vantorel {

void makeOwnerOnlyDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) throw std::system_error(error, "Could not create " + directory.string());
  if (::chmod(directory.c_str(), 0700) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "Could not set the permissions of " + directory.string());
  }
}

std::optional<std::filesystem::path> writeRuntimeFile(const std::string& name,
                                                      std::string_view bytes) {
  const auto runtime = appRuntimeDirectory();
  if (!runtime) return std::nullopt;
  const std::filesystem::path folder = *runtime;
  try {
    makeOwnerOnlyDirectory(folder);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  const std::filesystem::path file = folder / name;
  // mkostemp makes a new file, 0600, and never opens one that is there or follows a link.
  std::string temp = file.string() + ".tmp-XXXXXX";
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  const bool written = ::fchmod(fd.get(), 0600) == 0 && writeFully(fd.get(), bytes);
  // rename(2) replaces whatever has the name, a link too, and never writes through it.
  if (fd.close() != 0 || !written || std::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return std::nullopt;
  }
  return file;
}

}  // namespace vantorel
