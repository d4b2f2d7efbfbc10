// Writing config.json: the directory in place, the writers' lock held, then one atomic
// replace; and what would stand in a write's way.
#include "config/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/atomic_replace.h"
#include "config/config_test_hook.h"
#include "config/file_step.h"
#include "config/writer_lock.h"

namespace vantorel {
namespace {

using for_testing::ConfigWriteStage;
using for_testing::reachConfigWriteStage;

// Creates `dir` and its missing parents, asking 0700 for each one created.
void makeDirectories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      failStep("Could not create the directory", partial);
    }
  }
}

// Runs `write` with the directory in place (0700), the writers' lock held, and what killed
// writers left behind removed.
template <typename Write>
auto underWriterLock(const std::filesystem::path& file, std::chrono::milliseconds wait,
                     Write write) {
  const std::filesystem::path dir = file.parent_path();
  makeDirectories(dir);
  if (::chmod(dir.c_str(), 0700) != 0) failStep("Could not set the permissions of", dir);
  const WriterLock lock(configLockFile(file), wait);
  removeStaleTemporaries(file);
  return write();
}

}  // namespace

std::filesystem::path configFileURL(const std::string& home) {
  return std::filesystem::path(home) / ".config" / "vantorel" / "config.json";
}

std::filesystem::path configLockFile(const std::filesystem::path& file) {
  return file.parent_path() / "config.lock";
}

void writeConfig(const ConfigDictionary& dictionary, const std::filesystem::path& file) {
  underWriterLock(file, kConfigLockWait, [&] { replaceFile(dictionary, file); });
}

bool updateConfig(const std::filesystem::path& file, const ConfigChange& change,
                  std::chrono::milliseconds lockWait) {
  return underWriterLock(file, lockWait, [&] {
    auto current = readConfig(file);
    reachConfigWriteStage(ConfigWriteStage::kRead);
    const auto next = change(std::move(current));
    if (next) replaceFile(*next, file);
    return next.has_value();
  });
}

ConfigUpdate updateConfigKeepingUnusable(const std::filesystem::path& file,
                                         const ConfigChange& change,
                                         std::chrono::milliseconds lockWait) {
  return underWriterLock(file, lockWait, [&] {
    ConfigReading current = readConfigExplained(file);
    reachConfigWriteStage(ConfigWriteStage::kRead);
    const auto next = change(std::move(current.dictionary));
    if (!next) return ConfigUpdate{};
    return ConfigUpdate{true, replaceFile(*next, file, !current.problem.empty())};
  });
}

std::string configWriteObstacle(const std::filesystem::path& file) {
  const auto cannot = [](const std::filesystem::path& path, const char* what) {
    return path.string() + " " + what + ": " + std::strerror(errno);
  };
  const std::filesystem::path dir = file.parent_path();
  // The write creates what is missing of the folder, in the nearest one that is there.
  std::filesystem::path existing = dir;
  struct stat status {};
  while (::stat(existing.c_str(), &status) != 0) {
    // ENOTDIR: a file higher up, which the next round finds.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    if (!missing || existing == existing.parent_path())
      return cannot(existing, "cannot be examined");
    existing = existing.parent_path();
  }
  if (!S_ISDIR(status.st_mode)) return existing.string() + " is not a directory";
  // The write makes its folder 0700, which only its owner (or root) may do.
  if (existing == dir && status.st_uid != ::geteuid() && ::geteuid() != 0)
    return "the directory " + dir.string() + " belongs to another user";
  if (::faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return cannot(existing, "cannot be written");
  if (existing != dir) return {};
  const std::filesystem::path lock = configLockFile(file);
  if (::lstat(lock.c_str(), &status) == 0 &&
      ::faccessat(AT_FDCWD, lock.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
    return cannot(lock, "cannot be opened");
  // A directory cannot be renamed over; anything else in its place can.
  if (::lstat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return "a directory is in the place of " + file.string();
  return {};
}

}  // namespace vantorel
