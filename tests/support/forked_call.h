// A function run in a forked child process under a time limit: for code that may block for
// good, change its user, or end the process itself.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vantorel::test {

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
