// What a run may leave behind in this process: threads and open file descriptors.
#pragma once

#include <chrono>

namespace vantorel::test {

// Threads of this process (entries of /proc/self/task).
int threadCount();
// Open file descriptors of this process (entries of /proc/self/fd).
int openFdCount();

// Waits until the thread count has not changed for a quarter second (at most `timeout`), so
// that servers which start their worker threads in the background are fully up, and
// returns it.
int settledThreadCount(std::chrono::milliseconds timeout = std::chrono::seconds(3));

// Waits up to `timeout` until both counts are back at most at the given values, since a
// loopback server in this process closes its side of a connection a moment later.
// Returns true when they are.
bool countsSettle(int threads, int fds,
                  std::chrono::milliseconds timeout = std::chrono::seconds(3));

}  // namespace vantorel::test
