// Waiting for a system tray to appear before the first tray icon call.
#pragma once

#include <chrono>
#include <string>

namespace vantorel {

// True when a tray host is there now: a StatusNotifierWatcher with a registered host on the
// session bus, or (under X11) an owner of the XEmbed selection _NET_SYSTEM_TRAY_S<screen>;
// on macOS always (the menu bar). Needs a QApplication; makes no tray icon call, so Qt's own
// choice of tray is still open. One file per platform implements it.
bool trayAvailable();

// Polls trayAvailable() until it holds or `limit` has passed; false when no tray appeared.
// At login the panel may start after the helper, and Qt picks its tray backend once per
// process at the first tray call, so that call must wait for a tray.
bool waitForTray(std::chrono::milliseconds limit);

// The explanation printed when no tray appeared; `cause` says what was missing.
std::string noTrayMessage(const std::string& cause);

}  // namespace vantorel
