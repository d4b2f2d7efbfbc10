// A program started in the background for a test, ended when the test is done with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::test {

class ChildProcess {
 public:
  // Starts `argv` with exactly `environment` (plus PATH); stdin is /dev/null, and stdout and
  // stderr go to `logFile`. A failed start leaves pid() at -1.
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

// The full path of program `name` found on PATH; empty when there is none.
std::string findProgram(const std::string& name);

}  // namespace vantorel::test
