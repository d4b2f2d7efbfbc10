// A program run in the background for a test, with its standard output read line by line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::test {

// Starts `argv` with the test's environment and standard input from /dev/null. The child
// is killed when this object goes, and by the kernel when the test process dies.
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

}  // namespace vantorel::test
