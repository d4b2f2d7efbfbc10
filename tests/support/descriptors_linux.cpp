// Linux: the close-on-exec flag at creation (pipe2, SOCK_CLOEXEC, accept4), MSG_NOSIGNAL.
#include "tests/support/descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::test {

bool closeOnExecPipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

int closeOnExecTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

int acceptCloseOnExec(int listenFd) { return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC); }

ssize_t sendWithoutSignal(int fd, const void* data, std::size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL);
}

}  // namespace vantorel::test
