// Waiting for a system tray to appear before the first tray icon call, and what the app
// shows on screen meanwhile.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tray/ui_layer.h"

namespace vantorel {

class AlertDialog;

// What the desktop offers to show a tray icon in, now.
enum class TrayPresence {
  kNone,      // no tray, and no StatusNotifier watcher that a starting panel brings first
  kStarting,  // a StatusNotifier watcher whose panel has not registered its host yet
  kShown,     // a watcher with a registered host, or (X11) an owner of the XEmbed
              // selection _NET_SYSTEM_TRAY_S<screen>; on macOS always (the menu bar)
};

// Needs a QApplication; makes no tray icon call, so Qt's own choice of tray is still open.
// One file per platform implements it.
TrayPresence trayPresence();

// The desktop named first in XDG_CURRENT_DESKTOP (a colon-separated list such as
// "ubuntu:GNOME") that the advice knows, compared without regard to case.
enum class DesktopKind { kGnome, kKde, kOther };
DesktopKind desktopKind(std::string_view currentDesktop);

// What a launch says of itself to another launch while it waits for a tray, and once it
// found none.
inline constexpr const char* kWaitingForTray =
    "It is still starting: it waits for a system tray to show its icon in.";
inline constexpr const char* kFoundNoTray =
    "It found no system tray: it keeps waiting for one while its window is open, and ends "
    "when that window is closed.";

// The explanation printed when no tray is there; `cause` says what was missing, `syncOnce`
// is the command line that runs one sync (oneShotCommand).
std::string noTrayMessage(const std::string& cause, const std::string& syncOnce,
                          DesktopKind desktop);

// The window shown when no tray is there: that the app waits for one while it is open and
// ends with OK, how to get a tray on `desktop`, and the timer that syncs without one.
AlertSpec noTrayNotice(DesktopKind desktop);

// The window that answers another launch while the app still waits for a tray.
AlertSpec stillStartingNotice();

// How long the wait at start goes before it says that there is no tray. At login the panel
// may start after the app, and Qt picks its tray backend once per process at the first tray
// call, so that call must wait for a tray.
struct TrayWaitTimes {
  // With neither a tray nor a StatusNotifier watcher: a panel that starts with the session
  // has its watcher (or its XEmbed selection) up well within this.
  std::chrono::milliseconds grace{3000};
  // With a watcher whose panel has not registered its host yet.
  std::chrono::milliseconds limit{30000};
};

// The wait for a tray at start. Main thread only; needs a QApplication. At most one of its
// windows is open at a time, and both close once a tray is there.
class TrayWait {
 public:
  TrayWait(TrayWaitTimes times, DesktopKind desktop);
  ~TrayWait();
  TrayWait(const TrayWait&) = delete;
  TrayWait& operator=(const TrayWait&) = delete;

  // Runs the event loop, polling trayPresence(), until a tray is there (true) or the user
  // closed the no-tray notice (false). When the times have passed without a tray it calls
  // `noTray` with the cause, once, and opens the notice; it still watches for a tray while
  // the notice is open, and closes the notice when one comes.
  bool run(const std::function<void(const std::string& cause)>& noTray);

  // Another launch asked this one to show itself: brings the open window to the front, or
  // opens the still-starting window.
  void showToAnotherLaunch();
  // Closes its windows: once a tray is there, another launch may still have opened one
  // while the launch sync ended.
  void closeWindows();
  // kWaitingForTray, or kFoundNoTray once the notice is open.
  const char* whereabouts() const;

 private:
  TrayWaitTimes times_;
  DesktopKind desktop_;
  std::unique_ptr<AlertDialog> notice_;    // the no-tray notice, once shown
  std::unique_ptr<AlertDialog> starting_;  // the answer to another launch
  bool noticeClosed_ = false;
};

}  // namespace vantorel
