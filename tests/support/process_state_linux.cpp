// Counting this process's threads and file descriptors through /proc.
#include "tests/support/process_state.h"

#include <filesystem>
#include <thread>

namespace vantorel::test {
namespace {

int entries(const char* dir) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

}  // namespace

// The iterator holds one descriptor of its own while it counts; it is the same for every
// count, so comparisons are unaffected.
int threadCount() { return entries("/proc/self/task"); }
int openFdCount() { return entries("/proc/self/fd"); }

int settledThreadCount(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  int count = threadCount();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const int now = threadCount();
    if (now != count) {
      count = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(250)) {
      break;
    }
  }
  return count;
}

bool countsSettle(int threads, int fds, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (threadCount() <= threads && openFdCount() <= fds) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vantorel::test
