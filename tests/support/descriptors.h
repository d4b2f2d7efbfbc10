// Descriptors that the tests' child processes never inherit, and sends that never raise
// SIGPIPE: Linux has flags for both, other systems need a second call.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace vantorel::test {

// pipe(2) with both ends close-on-exec. False (errno set) on failure.
bool closeOnExecPipe(int fds[2]);

// A close-on-exec TCP socket (AF_INET, SOCK_STREAM); -1 on failure.
int closeOnExecTcpSocket();

// accept(2) of a close-on-exec connection whose sends never raise SIGPIPE; -1 on failure.
int acceptCloseOnExec(int listenFd);

// send(2) that reports a closed peer as an error (EPIPE) instead of raising SIGPIPE; `fd`
// comes from acceptCloseOnExec() or closeOnExecTcpSocket().
ssize_t sendWithoutSignal(int fd, const void* data, std::size_t size);

}  // namespace vantorel::test
