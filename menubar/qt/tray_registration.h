// Keeping the tray icon known to the desktop's panel when the panel restarts.
#pragma once

#include <memory>

namespace vantorel {

// While it lives, follows the desktop's StatusNotifier watcher (the panel's registry of tray
// items) on the session bus: whenever a watcher appears or its name changes owner, the
// app's item registers with it again, retrying with a growing delay while a restarting
// panel's watcher still refuses. Needs a QApplication; main thread only. Where the system
// shows the icon itself (macOS), or with no session bus, it does nothing.
class TrayRegistration {
 public:
  TrayRegistration();
  ~TrayRegistration();
  TrayRegistration(const TrayRegistration&) = delete;
  TrayRegistration& operator=(const TrayRegistration&) = delete;

  // False when the app's StatusNotifier item is not registered with a watcher now (none runs,
  // or it has not taken the item yet); true when it is, and where the icon does not go
  // through a watcher (an XEmbed tray, the macOS menu bar). Asks the watcher, waiting for
  // its answer for half a second at most.
  bool iconShown() const;

 private:
  struct Follower;
  std::unique_ptr<Follower> follower_;
};

}  // namespace vantorel
