// Inside post(): the transfer thread, the record it reports into, and the wait for it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sync/http_client.h"

namespace vantorel {

// A counting semaphore whose timed wait runs on the monotonic clock.
class CountingSemaphore {
 public:
  void signal();
  // Takes one count, waiting until `deadline` at most. Returns false when the deadline passed.
  bool waitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;  // guarded by mutex_
};

// What the transfer thread reports. The thread writes the fields and then signals `done`;
// the run reads them after its wait. Both hold a shared_ptr, so the record outlives
// whichever side finishes last.
struct CompletionRecord {
  std::mutex mutex;
  std::int64_t status = 0;                    // guarded by mutex
  std::optional<std::string> body;            // guarded by mutex
  bool bodyTruncated = false;                 // guarded by mutex; more than maxBody came
  std::optional<std::string> transportError;  // guarded by mutex
  CountingSemaphore done;
  std::atomic<bool> abort{false};  // set by the run when it stops waiting

  HttpAnswer snapshot();
};

// A started transfer. Destroying it stops the transfer if it is still running and waits a
// moment for its thread; a thread that does not stop in time is left to finish on its own,
// with the record kept alive.
class HttpTransfer {
 public:
  HttpTransfer(const HttpRequest& request, const HttpOptions& options,
               std::shared_ptr<CompletionRecord> record);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

 private:
  struct Finished {
    std::mutex mutex;
    std::condition_variable cv;
    bool value = false;  // guarded by mutex
  };
  std::shared_ptr<CompletionRecord> record_;
  std::shared_ptr<Finished> finished_;
  std::thread thread_;
};

}  // namespace vantorel
