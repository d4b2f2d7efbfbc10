// Runs a program with a chosen environment and collects its output and exit status.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vantorel::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal or the time-out
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
};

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

// Runs `argv` with exactly `environment` (plus PATH and the sanitizer options) and waits
// at most `timeout`, after which the process is killed.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::seconds timeout = std::chrono::seconds(60));

// The helper binary built alongside the tests.
std::string helperBinary();

}  // namespace vantorel::test
