// A virtual X display for the tray tests (Xvfb on a free display number), driven with xdotool.
#pragma once

#include <sys/types.h>

#include <QRect>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace vantorel::test {

// Polls `probe` every 100 ms until it gives a value or `limit` passes.
template <typename Probe>
auto waitFor(Probe probe, std::chrono::milliseconds limit) -> decltype(probe()) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto value = probe()) return value;
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The programs a tray test starts, by full path; `missing` names the first one not found.
struct TrayTestPrograms {
  TrayTestPrograms();
  std::string xvfb, xdotool, timeout, trayer, dbusDaemon, openbox;
  std::string missing;
};

// Xvfb on a display number that it picks itself (so tests running at once never collide),
// ended with the object and, should the test die, by itself after a few minutes.
class VirtualDisplay {
 public:
  VirtualDisplay(const TrayTestPrograms& programs, const std::filesystem::path& directory);
  // ":N", or empty when Xvfb did not come up (log() says why).
  const std::string& name() const { return name_; }
  std::string log() const { return server_.log(); }

  ProcessResult xdotool(std::vector<std::string> args) const;
  // The visible windows of process `pid`, with their screen geometry.
  std::vector<QRect> windowsOf(pid_t pid) const;
  std::vector<std::string> windowIdsOf(pid_t pid) const;
  void click(QPoint at) const;
  // Gives window `id` the keyboard focus and types `key` (an X key name such as "Escape").
  void pressKey(const std::string& id, const std::string& key) const;
  // Activates window `id` (through the window manager, which must run) and types `text`,
  // then the X key names of `keys` one after another.
  void typeInto(const std::string& id, const std::string& text,
                const std::vector<std::string>& keys) const;

 private:
  std::string xdotool_;
  ChildProcess server_;
  std::string name_;
};

}  // namespace vantorel::test
