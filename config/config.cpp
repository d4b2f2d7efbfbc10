// Reading and atomically replacing config.json.
#include "config/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "config/json_util.h"

namespace vantorel {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Owns a file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result; the destructor then has nothing left to do.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Creates `dir` and its missing parents, asking 0700 for each one created.
void makeDirectories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      fail("Could not create the directory", partial);
    }
  }
}

void writeAll(int fd, const std::string& text, const std::filesystem::path& path) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Could not write", path);
    written += static_cast<size_t>(n);
  }
}

// Removes a temporary file that did not make it into place.
struct TempFileGuard {
  std::string path;
  bool armed = true;
  ~TempFileGuard() {
    if (armed) ::unlink(path.c_str());
  }
};

// Writers in one process take turns, so a token save and a lastSync write never
// interleave their renames.
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::filesystem::path configFileURL(const std::string& home) {
  return std::filesystem::path(home) / ".config" / "vantorel" / "config.json";
}

std::optional<ConfigDictionary> readConfig(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  auto value = parseJson(buffer.str());
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

void writeConfig(const ConfigDictionary& dictionary, const std::filesystem::path& file) {
  std::lock_guard lock(writeMutex());
  const std::filesystem::path dir = file.parent_path();
  makeDirectories(dir);
  if (::chmod(dir.c_str(), 0700) != 0) fail("Could not set the permissions of", dir);

  const std::string text = dumpPretty(dictionary) + "\n";

  // mkstemp creates a new file with a unique name, 0600 from the start, and never follows
  // a link, so a stale or planted temporary file cannot redirect the write.
  std::string temp = file.string() + ".tmp-XXXXXX";
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) fail("Could not create a temporary file in", dir);
  TempFileGuard guard{temp};
  if (::fchmod(fd.get(), 0600) != 0) fail("Could not set the permissions of", temp);
  writeAll(fd.get(), text, temp);
  if (::fsync(fd.get()) != 0) fail("Could not flush", temp);
  if (fd.close() != 0) fail("Could not close", temp);
  if (::rename(temp.c_str(), file.c_str()) != 0) fail("Could not replace", file);
  guard.armed = false;

  // Make the rename itself durable.
  FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
}

}  // namespace vantorel
