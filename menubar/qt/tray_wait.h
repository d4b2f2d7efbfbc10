// Waiting for a system tray to appear before the first tray icon call.
#pragma once

#include <chrono>
#include <string>

#include "menubar/ui_layer.h"

namespace vantorel {

// True when a tray host is there now: a StatusNotifierWatcher with a registered host on the
// session bus, or (under X11) an owner of the XEmbed selection _NET_SYSTEM_TRAY_S<screen>;
// on macOS always (the menu bar). Needs a QApplication; makes no tray icon call, so Qt's own
// choice of tray is still open. One file per platform implements it.
bool trayAvailable();

// Polls trayAvailable() until it holds or `limit` has passed; false when no tray appeared.
// At login the panel may start after the helper, and Qt picks its tray backend once per
// process at the first tray call, so that call must wait for a tray. Runs the event loop
// between two polls.
bool waitForTray(std::chrono::milliseconds limit);

// What a launch says of itself to another launch while it waits for a tray, and once it
// found none.
inline constexpr const char* kWaitingForTray =
    "It is still starting: it waits for a system tray to show its icon in.";
inline constexpr const char* kFoundNoTray =
    "It found no system tray and ends when its window is closed.";

// The explanation printed when no tray appeared; `cause` says what was missing, `syncOnce`
// is the command line that runs one sync (oneShotCommand).
std::string noTrayMessage(const std::string& cause, const std::string& syncOnce);

// The window shown, after `noTrayMessage` on standard error, when a display exists but no
// tray appeared within `waited`: a launch from the desktop's app menu would otherwise end
// without a trace. Names the GNOME extension and the timer that syncs without a tray.
AlertSpec noTrayNotice(std::chrono::seconds waited);

}  // namespace vantorel
