// The tray app's launch, inside the tray module: one instance per user, a tray to show it
// in, then the event loop.
#pragma once

#include <chrono>

#include "sync/perform_sync.h"

namespace vantorel {

struct TrayLaunchOptions {
  // How long to wait at start for a tray host where neither a tray nor a StatusNotifier
  // watcher is there, and where a watcher has no host yet; then a window says so.
  std::chrono::milliseconds trayGrace{3000};
  std::chrono::milliseconds trayWait{30000};
};

// Runs the tray app until the user quits. Returns 1 (after a message on standard error)
// when another tray instance of this user runs or when there is no graphical session. Where
// no tray came within the wait, a window says so and runs one sync meanwhile; the process
// ends with status 1 when that window is closed, or goes on as a tray app when a tray comes
// first. Never returns otherwise: quitting ends the process. Where the file system has no
// locks it starts without the single-instance lock and says so on standard error.
int runTrayApp(int argc, char** argv, const SyncSettings& settings,
               const TrayLaunchOptions& options = {});

}  // namespace vantorel
