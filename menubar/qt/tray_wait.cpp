// Looks for a tray host on D-Bus (StatusNotifier) and on X11 (XEmbed selection owner).
#include "menubar/qt/tray_wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#ifndef __APPLE__
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <memory>
#include <string_view>

namespace vantorel {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

bool statusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcher).value()) {
    return false;
  }
  QDBusInterface watcher(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher, bus);
  return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

// The screen number of $DISPLAY (":0.1" is screen 1); 0 when it names none.
int displayScreen() {
  const char* display = std::getenv("DISPLAY");
  if (!display) return 0;
  const std::string_view text(display);
  const auto colon = text.rfind(':');
  const auto dot = text.find('.', colon == std::string_view::npos ? 0 : colon);
  if (dot == std::string_view::npos) return 0;
  return std::atoi(std::string(text.substr(dot + 1)).c_str());
}

bool xembedTrayOwned() {
#ifdef __APPLE__
  return true;  // the menu bar is always there
#else
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* connection = x11->connection();
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(displayScreen());
  const xcb_intern_atom_cookie_t atomCookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
  if (!atom) return false;
  const auto ownerCookie = xcb_get_selection_owner(connection, atom->atom);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
#endif
}

}  // namespace

bool trayAvailable() { return xembedTrayOwned() || statusNotifierHostRegistered(); }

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

AlertSpec noTrayNotice(std::chrono::seconds waited) {
  return {"Vantorel Helper found no system tray",
          "It waited " + std::to_string(waited.count()) +
              " seconds for a system tray to show its icon in, and closes now.\n\n"
              "On GNOME, install and turn on the AppIndicator extension (Debian package "
              "gnome-shell-extension-appindicator), then start Vantorel Helper again.\n\n"
              "Without a tray, the systemd user timer syncs every 15 minutes by running "
              "vantorel-helper --sync-once. Turn it on with:\n"
              "systemctl --user enable --now vantorel-helper-sync.timer",
          AlertStyle::warning,
          {},
          {}};
}

}  // namespace vantorel
