// fork/exec with the sanitizer options passed on, pipes or a log file for the output, and
// reaping that never waits past a limit.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/descriptors.h"
#include "tests/support/temp_dir.h"
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace vantorel::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Forks and, in the child, runs `args` with stdin from /dev/null and stdout and stderr on
// `out` and `err` (stderr stays when `err` is -1). `env` nullptr keeps the test's own
// environment. `dieWithParent` has the kernel kill the child when the test process dies
// (Linux only; elsewhere only the owner stops it). The child's pid, or -1.
pid_t spawn(char* const* args, char* const* env, int out, int err, bool dieWithParent) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
#ifdef __linux__
  if (dieWithParent) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#else
  (void)dieWithParent;
#endif
  // An ignored SIGPIPE would be inherited through exec; a child starts as from a shell, so
  // that what it does on a closed pipe is its own doing.
  ::signal(SIGPIPE, SIG_DFL);
  ::dup2(out, 1);
  if (err >= 0) ::dup2(err, 2);
  const int devnull = ::open("/dev/null", O_RDONLY);
  ::dup2(devnull, 0);
  if (env) {
    ::execve(args[0], args, env);
  } else {
    ::execv(args[0], args);
  }
  ::_exit(127);
}

// The wait status of `pid` once it has ended within `timeout`; nullopt while it still runs.
std::optional<int> waitStatusWithin(pid_t pid, milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

// An exit status, or -1 for a death by signal.
int exitCodeOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

// Appends one read from `fd` to `sink`; false at end of output or on an error.
bool readChunk(int fd, std::string& sink) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  sink.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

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

namespace {

// runProcess; with `out` other than -1 the child's standard output is that descriptor, and
// only its standard error is collected.
ProcessResult runCollecting(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& environment,
                            std::chrono::seconds timeout, int out) {
  ProcessResult result;
  int outPipe[2] = {-1, -1}, errPipe[2];
  if (out < 0) {
    if (!closeOnExecPipe(outPipe)) return result;
    out = outPipe[1];
  }
  if (!closeOnExecPipe(errPipe)) {
    for (const int fd : outPipe) {
      if (fd >= 0) ::close(fd);
    }
    return result;
  }
  ExecArguments exec(argv, environment);

  const auto started = steady_clock::now();
  const pid_t pid = spawn(exec.args(), exec.env(), out, errPipe[1], false);
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }
  // A pipe that is not there (-1) is skipped by poll and counts as closed.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = outPipe[0] >= 0 ? 2 : 1;
  bool killed = false;
  while (open > 0) {
    const auto left = timeout - (steady_clock::now() - started);
    if (left <= steady_clock::duration::zero()) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    ::poll(fds, 2, 100);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      if (!readChunk(fds[i].fd, *sinks[i])) {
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
  result.elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started);
  if (!killed) result.exitCode = exitCodeOf(status);
  return result;
}

// The helper with `args` through /bin/sh, `redirections` applied to it.
std::vector<std::string> helperThroughShell(const std::vector<std::string>& args,
                                            const std::string& redirections) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections,
                                   helperBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::seconds timeout) {
  return runCollecting(argv, environment, timeout, -1);
}

std::string helperBinary() { return VANTOREL_HELPER_BINARY; }

ProcessResult runHelperRedirected(const std::vector<std::string>& args,
                                  const std::string& redirections,
                                  const std::map<std::string, std::string>& environment) {
  return runProcess(helperThroughShell(args, redirections), environment, std::chrono::seconds(30));
}

ProcessResult runHelperIntoClosedPipe(const std::vector<std::string>& args,
                                      const std::string& redirections,
                                      const std::map<std::string, std::string>& environment) {
  int pipeFds[2];
  if (!closeOnExecPipe(pipeFds)) return {};
  ::close(pipeFds[0]);  // the reader is gone before the first write
  ProcessResult result = runCollecting(helperThroughShell(args, redirections), environment,
                                       std::chrono::seconds(30), pipeFds[1]);
  ::close(pipeFds[1]);
  return result;
}

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(directory) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& logFile)
    : logFile_(logFile) {
  ExecArguments exec(argv, environment);
  const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) return;
  pid_ = spawn(exec.args(), exec.env(), log, log, false);
  ::close(log);
}

ChildProcess::~ChildProcess() {
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  if (!waitForExit(std::chrono::seconds(1))) {
    ::kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(5));
  }
}

bool ChildProcess::running() { return pid_ > 0 && !waitForExit(milliseconds(0)); }

std::optional<int> ChildProcess::waitForExit(milliseconds timeout) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    const std::optional<int> status = waitStatusWithin(pid_, timeout);
    if (!status) return std::nullopt;
    status_ = exitCodeOf(*status);
  }
  return status_;
}

std::string ChildProcess::log() const { return readFile(logFile_); }

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (!closeOnExecPipe(pipeFds)) return;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = spawn(args.data(), nullptr, pipeFds[1], -1, true);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) stop(SIGKILL, std::chrono::seconds(5));
  if (out_ >= 0) ::close(out_);
}

std::optional<std::string> BackgroundProcess::readLine(milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  while (true) {
    const std::size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    if (!readChunk(out_, buffered_)) return std::nullopt;
  }
}

int BackgroundProcess::stop(int signal, milliseconds timeout) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  const std::optional<int> status = waitStatusWithin(pid_, timeout);
  if (!status) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  return status ? exitCodeOf(*status) : -1;
}

ForkedResult runForked(const std::function<void(int fd)>& body, milliseconds limit) {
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
    const auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now());
    if (left <= milliseconds(0)) break;
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    ended = !readChunk(pipeFds[0], result.out);
  }
  ::close(pipeFds[0]);
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (ended) result.exitStatus = exitCodeOf(status);
  return result;
}

}  // namespace vantorel::test
