// Bringing the running tray app forward when the user starts it a second time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vantorel {

// While it lives, answers another launch of the app in this desktop session that asks the
// running one to show itself, by calling `show` on the main thread (after the answer has
// gone out). Needs a QApplication; construct and destroy it on the main thread. Without a
// session bus, or where the system activates the running app by itself (macOS), it does
// nothing.
class InstanceActivation {
 public:
  explicit InstanceActivation(std::function<void()> show);
  ~InstanceActivation();
  InstanceActivation(const InstanceActivation&) = delete;
  InstanceActivation& operator=(const InstanceActivation&) = delete;

 private:
  struct Channel;
  std::unique_ptr<Channel> channel_;
};

// Asks the tray app that runs in this desktop session to show itself. True when it
// answered within `timeout`; false when none could be reached. Works with or without a Qt
// application object.
bool activateRunningInstance(std::chrono::milliseconds timeout = std::chrono::seconds(2));

}  // namespace vantorel
