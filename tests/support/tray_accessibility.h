// What a screen reader finds of the tray app: the AT-SPI bus on the test's private session
// bus, and the accessible objects of one process read with pyatspi.
#pragma once

#include <sys/types.h>

#include <QRect>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vantorel::test {

// One accessible object as AT-SPI reports it; `depth` 0 is a window.
struct AccessibleNode {
  int depth = 0;
  std::string role;  // AT-SPI's role name: "dialog", "alert", "push button", "label", …
  std::string name;
  std::string description;
  std::vector<std::string> states;  // "modal", "focused", "enabled", …
  QRect extents;                    // on the screen
  bool has(const std::string& state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
  }
};

// at-spi-bus-launcher on the session bus `sessionBus` for X display `display`, ended with
// the object (and by itself after a few minutes). An application started afterwards with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 registers on it.
class AccessibilityBus {
 public:
  AccessibilityBus(const std::string& sessionBus, const std::string& display,
                   const std::filesystem::path& directory);
  // False when the launcher or pyatspi is missing (`missing` then names it).
  bool available() const { return missing.empty(); }
  std::string missing;

  // The accessible objects of process `pid`, depth first from its windows; empty when the
  // process has not registered or shows no window.
  std::vector<AccessibleNode> objectsOf(pid_t pid) const;
  // The objects of the window of `pid` whose role is `role` and that `matches` (by name),
  // once one shows: the window first, then its descendants. Empty after `limit`.
  std::vector<AccessibleNode> windowOf(pid_t pid, const std::string& role, const std::string& name,
                                       std::chrono::milliseconds limit) const;
  std::string log() const { return launcher_ ? launcher_->log() : missing; }

 private:
  std::map<std::string, std::string> environment_;
  std::string python_;
  std::optional<ChildProcess> launcher_;
};

}  // namespace vantorel::test
