// fork/exec with captured stdout and stderr and a time-out.
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/descriptors.h"

namespace vantorel::test {

ExecArguments::ExecArguments(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& environment)
    : argvText_(argv) {
  for (const char* name :
       {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (value && environment.find(name) == environment.end()) {
      envText_.push_back(std::string(name) + "=" + value);
    }
  }
  for (const auto& [key, value] : environment) envText_.push_back(key + "=" + value);
  for (auto& a : argvText_) args_.push_back(a.data());
  args_.push_back(nullptr);
  for (auto& e : envText_) env_.push_back(e.data());
  env_.push_back(nullptr);
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::seconds timeout) {
  ProcessResult result;
  int outPipe[2], errPipe[2];
  if (!closeOnExecPipe(outPipe) || !closeOnExecPipe(errPipe)) return result;
  ExecArguments exec(argv, environment);

  const auto started = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::execve(exec.args()[0], exec.args(), exec.env());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left = timeout - (std::chrono::steady_clock::now() - started);
    if (left <= std::chrono::steady_clock::duration::zero()) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    ::poll(fds, 2, 100);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  if (!killed && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string helperBinary() { return VANTOREL_HELPER_BINARY; }

}  // namespace vantorel::test
