// fork, a pipe from the child, and a reaping that never waits past the limit.
#include "tests/support/forked_call.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantorel::test {

ForkedResult runForked(const std::function<void(int fd)>& body, std::chrono::milliseconds limit) {
  using namespace std::chrono;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {"(no pipe)", -1};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {"(no fork)", -1};
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    try {
      body(pipeFds[1]);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ForkedResult result;
  bool ended = false;  // the child closed its end, as it does when it exits
  const auto until = steady_clock::now() + limit;
  while (!ended) {
    const auto left = duration_cast<milliseconds>(until - steady_clock::now());
    if (left <= milliseconds(0)) break;
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<std::size_t>(n));
    } else {
      ended = true;
    }
  }
  ::close(pipeFds[0]);
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (ended) result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace vantorel::test
