// FileDescriptor: the owner of one open file descriptor.
#pragma once

#include <cerrno>
#include <string_view>

namespace vantorel {

// True for the errors of a file system that has no locks at all (NFS without a lock daemon,
// some SMB and AFP mounts of a network home). ENOTSUP and EOPNOTSUPP are one value on Linux
// and two on macOS.
inline bool locksUnsupported(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == ENOLCK;
}

// Closes its descriptor when it goes; a negative value holds nothing. Move-only.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and returns close(2)'s result (0 when nothing was held); afterwards this
  // holds nothing.
  int close() noexcept;

 private:
  int fd_ = -1;
};

// Writes all of `bytes` to `fd`, again after an interrupted or short write. False at the
// first failure, with errno set (EIO for a write that wrote nothing).
bool writeFully(int fd, std::string_view bytes);

}  // namespace vantorel
