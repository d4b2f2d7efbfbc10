// Other POSIX systems (macOS): FD_CLOEXEC set right after creation, SO_NOSIGPIPE per socket.
#include "tests/support/descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::test {
namespace {

// Another thread's fork() between creation and this call could inherit the descriptor;
// the tests' children exec at once, so at worst it stays open in one of them a moment.
int closedOnExec(int fd) {
  if (fd >= 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int withoutSigpipe(int fd) {
#ifdef SO_NOSIGPIPE
  const int on = 1;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  return fd;
}

}  // namespace

bool closeOnExecPipe(int fds[2]) {
  if (::pipe(fds) != 0) return false;
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0) {
    return true;
  }
  ::close(fds[0]);
  ::close(fds[1]);
  return false;
}

int closeOnExecTcpSocket() {
  return withoutSigpipe(closedOnExec(::socket(AF_INET, SOCK_STREAM, 0)));
}

int acceptCloseOnExec(int listenFd) {
  return withoutSigpipe(closedOnExec(::accept(listenFd, nullptr, nullptr)));
}

ssize_t sendWithoutSignal(int fd, const void* data, std::size_t size) {
  return ::send(fd, data, size, 0);  // the socket carries SO_NOSIGPIPE
}

}  // namespace vantorel::test
