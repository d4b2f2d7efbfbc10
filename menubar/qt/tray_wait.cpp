// Waiting for a tray at start, and what to say when none came.
#include "menubar/qt/tray_wait.h"

#include <QElapsedTimer>
#include <QThread>

namespace vantorel {

bool waitForTray(std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  for (;;) {
    if (trayAvailable()) return true;
    if (elapsed.elapsed() >= limit.count()) return false;
    QThread::msleep(250);
  }
}

std::string noTrayMessage(const std::string& cause) {
  return "Vantorel Helper cannot show its tray icon: " + cause +
         "\nSome desktops have no system tray, for example GNOME without an AppIndicator "
         "extension. Add a tray (such as the AppIndicator extension), or sync from the "
         "command line or a timer with:\n  vantorel-helper --sync-once\n";
}

}  // namespace vantorel
