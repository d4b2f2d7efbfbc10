// Child processes for tests: a program run to completion, a program left running in the
// background, and a function run in a forked child. Every one is bounded in time and killed
// on every path. Programs start with SIGPIPE at its default action, as from a shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::test {

// The argument and environment arrays for execve: `argv`, and exactly `environment` plus
// PATH and the sanitizer options, so that a sanitized child reports like its parent. The
// pointers stay valid as long as the object lives.
class ExecArguments {
 public:
  ExecArguments(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment);
  char* const* args() { return args_.data(); }
  char* const* env() { return env_.data(); }

 private:
  std::vector<std::string> argvText_, envText_;
  std::vector<char*> args_, env_;
};

// --- A program run to completion ---

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal or the time-out
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
};

// Runs `argv` with exactly `environment` (plus PATH and the sanitizer options) and stdin
// from /dev/null, and waits at most `timeout`, after which the process is killed.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::seconds timeout = std::chrono::seconds(60));

// The helper binary built alongside the tests.
std::string helperBinary();

// Runs the helper with `args` through /bin/sh with `redirections` applied to it (shell
// syntax such as `<"$INPUT" 2>>"$ERR"`; the variables come from `environment`, which the
// helper sees as well), for standard streams that are files. Standard output and error
// that are not redirected are collected; the limit is 30 seconds.
ProcessResult runHelperRedirected(const std::vector<std::string>& args,
                                  const std::string& redirections,
                                  const std::map<std::string, std::string>& environment);

// runHelperRedirected with standard output on a pipe whose read end was closed before the
// start, as at the left of a shell pipeline whose reader has gone. Only standard error is
// collected; `out` stays empty.
ProcessResult runHelperIntoClosedPipe(const std::vector<std::string>& args,
                                      const std::string& redirections,
                                      const std::map<std::string, std::string>& environment);

// The full path of program `name` found on PATH; empty when there is none.
std::string findProgram(const std::string& name);

// --- Programs in the background ---

// A program started in the background with its output in a file, ended when the test is
// done with it.
class ChildProcess {
 public:
  // Starts `argv` with exactly `environment` (plus PATH and the sanitizer options); stdin is
  // /dev/null, and stdout and stderr go to `logFile`. A failed start leaves pid() at -1.
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& environment,
               const std::filesystem::path& logFile);
  // Ends the process (SIGTERM, then SIGKILL after a second) when it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits up to `timeout` for the process to end; its exit status, or -1 when it was killed
  // by a signal, or nullopt when it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  // What it has written so far.
  std::string log() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path logFile_;
};

// A program run in the background with its standard output read line by line. Starts
// `argv` with the test's own environment and standard input from /dev/null. The child is
// killed when this object goes, and (on Linux) by the kernel when the test process dies.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& argv);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line of standard output without its newline; nullopt at end of output or
  // when none came within `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);

  // Sends `signal` and waits at most `timeout` for the exit. Returns the exit status, or -1
  // when the process died of a signal or had to be killed.
  int stop(int signal, std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

// --- A function in a forked child, for code that may block for good, change its user, or
// end the process itself ---

struct ForkedResult {
  std::string out;                // what the child wrote to the descriptor it was given
  std::optional<int> exitStatus;  // nullopt: still running at the limit; -1: ended by a signal
};

// Forks; the child calls body(fd), then exits with status 0 (3 when `body` throws). `body`
// may write to `fd` and may end the process itself. The parent collects what is written
// until the child has ended or `limit` has passed, kills a child that still runs, and reaps
// it. Call it only while this process has a single thread.
ForkedResult runForked(const std::function<void(int fd)>& body, std::chrono::milliseconds limit);

}  // namespace vantorel::test
