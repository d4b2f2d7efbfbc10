// X11 and Wayland desktops: a tray host on D-Bus (StatusNotifier) or on X11 (XEmbed).
#include "tray/qt/tray_wait.h"

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace vantorel {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// kShown when a StatusNotifier watcher has a host, kStarting when it has none yet.
TrayPresence statusNotifierPresence() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcher).value()) {
    return TrayPresence::kNone;
  }
  QDBusInterface watcher(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher, bus);
  return watcher.property("IsStatusNotifierHostRegistered").toBool() ? TrayPresence::kShown
                                                                     : TrayPresence::kStarting;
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
}

}  // namespace

TrayPresence trayPresence() {
  return xembedTrayOwned() ? TrayPresence::kShown : statusNotifierPresence();
}

}  // namespace vantorel
