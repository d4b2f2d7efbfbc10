// Hearing that the machine goes to sleep or wakes up.
#pragma once

#include <functional>
#include <memory>

namespace vantorel {

// While it lives, calls `changed` on the main thread soon after the machine went to sleep or
// woke up (logind's PrepareForSleep on the system bus; the workspace's wake notification on
// macOS). Without a system bus it never calls. Needs a QCoreApplication; main thread only.
class WakeWatch {
 public:
  explicit WakeWatch(std::function<void()> changed);
  ~WakeWatch();
  WakeWatch(const WakeWatch&) = delete;
  WakeWatch& operator=(const WakeWatch&) = delete;

 private:
  struct Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace vantorel
