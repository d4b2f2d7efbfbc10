// Bringing the running tray app forward when the user starts it a second time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantorel {

// While it lives, answers another launch of the app in this desktop session that asks the
// running one to show itself, by calling `show` on the main thread (after the answer has
// gone out), and one that asks where the running one is, with what `describe` returns then
// (called on the main thread, its text sent as the answer). Needs a QApplication; construct
// and destroy it on the main thread. Without a session bus, or where the system activates
// the running app by itself (macOS), it does nothing.
class InstanceActivation {
 public:
  InstanceActivation(std::function<void()> show, std::function<std::string()> describe);
  ~InstanceActivation();
  InstanceActivation(const InstanceActivation&) = delete;
  InstanceActivation& operator=(const InstanceActivation&) = delete;

 private:
  struct Channel;
  std::unique_ptr<Channel> channel_;
};

// Asks the tray app that runs in this desktop session to show itself, and what it knows of
// its icon. Its words (one or two sentences), when it answered within `timeout`; where the
// system activates the running app by itself, what is always true there; nullopt when none
// could be reached. Works with or without a Qt application object.
std::optional<std::string> activateRunningInstance(
    std::chrono::milliseconds timeout = std::chrono::seconds(2));

}  // namespace vantorel
