// Waiting for a tray at start, and what to say when none came.
#include "menubar/qt/tray_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vantorel {

bool waitForTray(std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  for (;;) {
    if (trayAvailable()) return true;
    if (elapsed.elapsed() >= limit.count()) return false;
    // The event loop runs meanwhile, so that another launch's question gets its answer.
    QEventLoop pause;
    QTimer::singleShot(250, &pause, &QEventLoop::quit);
    pause.exec();
  }
}

std::string noTrayMessage(const std::string& cause, const std::string& syncOnce) {
  return "Vantorel Helper cannot show its tray icon: " + cause +
         "\nSome desktops have no system tray, for example GNOME without an AppIndicator "
         "extension. Add a tray (such as the AppIndicator extension), or sync from the "
         "command line or a timer with:\n  " +
         syncOnce + "\n";
}

AlertSpec noTrayNotice(std::chrono::seconds waited) {
  return {"Vantorel Helper found no system tray",
          "It waited " + std::to_string(waited.count()) +
              " seconds for a system tray to show its icon in, and closes now.\n\n"
              "On GNOME, install and turn on the AppIndicator extension (Debian package "
              "gnome-shell-extension-appindicator), then start Vantorel Helper again.\n\n"
              "Without a tray, the systemd user timer syncs every 15 minutes by running "
              "vantorel-helper --sync-once. Turn it on with:\n"
              "systemctl --user enable --now vantorel-helper-sync.timer",
          AlertStyle::kWarning,
          {},
          {}};
}

}  // namespace vantorel
