// The tray app's launch, inside the tray module: one instance per user, a tray to show it
// in, then the event loop.
#pragma once

#include <chrono>

#include "sync/perform_sync.h"

namespace vantorel {

struct TrayLaunchOptions {
  // How long to wait for a tray host at start; tests pass less.
  std::chrono::milliseconds trayWait{30000};
};

// Runs the tray app until the user quits. Returns 1 (after a message on standard error)
// when another tray instance of this user runs, when there is no graphical session, or
// when no tray appeared within the wait. Never returns otherwise: quitting ends the process. Where
// the file system has no locks it starts without the single-instance lock and says so on standard
// error.
int runTrayApp(int argc, char** argv, const SyncSettings& settings,
               const TrayLaunchOptions& options = {});

}  // namespace vantorel
