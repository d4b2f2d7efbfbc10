// A private D-Bus session bus with a StatusNotifier watcher and host, written for the tray
// tests, and a reader of the item that an app registers there: its properties and its D-Bus
// menu (com.canonical.dbusmenu), read and driven as a panel would.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/tray_x_display.h"

class QThread;

namespace vantorel::test {

// dbus-daemon with a configuration of its own: one socket in `directory`, no service
// activation, everything allowed. Ended with the object and, should the test die, by
// itself after a few minutes.
class SessionBus {
 public:
  SessionBus(const TrayTestPrograms& programs, const std::filesystem::path& directory);
  // "unix:path=…", or empty when the daemon did not come up (log() says why).
  const std::string& address() const { return address_; }
  std::string log() const { return daemon_.log(); }

 private:
  ChildProcess daemon_;
  std::string address_;
};

// One entry of a D-Bus menu as GetLayout reports it.
struct DBusMenuEntry {
  int id = 0;
  QVariantMap properties;  // "label", "enabled", "type", "shortcut", …
  QString label() const { return properties.value("label").toString(); }
  bool separator() const { return properties.value("type").toString() == "separator"; }
};

// One image of an IconPixmap property: size and ARGB32 bytes in network order.
struct DBusIconImage {
  int width = 0;
  int height = 0;
  QByteArray argb;
  bool operator==(const DBusIconImage&) const = default;
};
// For test failure messages: the size and a digest of the bytes, not every byte.
void PrintTo(const DBusIconImage& image, std::ostream* out);

// How a watcher writes an item in RegisteredStatusNotifierItems: the bus name as the item
// gave it; the bus name and object path (":1.10/StatusNotifierItem": Plasma, xfce4-panel,
// lxqt-panel); or the two joined by "@" (":1.13@/StatusNotifierItem": GNOME's AppIndicator
// extension).
enum class WatcherEntryForm { kBusName, kBusNameAndPath, kBusNameAtPath };

// The watcher (org.kde.StatusNotifierWatcher) on its own thread, plus calls on the items that
// register with it. Needs a QCoreApplication. Its name may be taken over, as a restarted
// panel's watcher does: a later host takes it from an earlier one (`name` tells their
// connections apart), and may refuse the first `refusals` item registrations, as a watcher
// that is still starting up does. Without `hostRegistered` it is a watcher whose panel has
// not registered its host yet (IsStatusNotifierHostRegistered false).
class StatusNotifierHost {
 public:
  explicit StatusNotifierHost(const std::string& busAddress, const QString& name = "first",
                              int refusals = 0,
                              WatcherEntryForm form = WatcherEntryForm::kBusNameAndPath,
                              bool hostRegistered = true);
  ~StatusNotifierHost();
  StatusNotifierHost(const StatusNotifierHost&) = delete;
  StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

  bool serving() const { return serving_; }
  // The bus names of the items registered so far, oldest first.
  std::vector<QString> items() const;
  // The same items as RegisteredStatusNotifierItems lists them, in the watcher's form.
  QStringList listed() const;

  // Calls on the item `service` (its StatusNotifierItem object and its menu).
  struct ToolTip {
    QString title;
    QString subTitle;
  };
  std::optional<ToolTip> toolTip(const QString& service) const;
  // A property of the item, such as "Title"; an invalid value when it cannot be read.
  QVariant itemProperty(const QString& service, const QString& name) const;
  std::vector<DBusIconImage> iconPixmap(const QString& service) const;
  std::optional<std::vector<DBusMenuEntry>> menuLayout(const QString& service) const;
  // The entry whose label is `label`; nullopt when there is none.
  std::optional<DBusMenuEntry> menuEntry(const QString& service, const QString& label) const;
  // Sends the menu event `eventId` ("clicked", "opened", …) for entry `id`, as the panel
  // does when the user acts on it; true when the item answered.
  bool menuEvent(const QString& service, int id, const QString& eventId) const;
  bool aboutToShow(const QString& service, int id) const;
  // Calls `method` of the item ("Activate", "ContextMenu", …) at the screen position `x`, `y`,
  // as a panel does for a click on the icon; true when the item answered.
  bool click(const QString& service, const QString& method, int x, int y) const;

  struct Watcher;  // the exported object, defined in the .cpp

 private:
  QDBusConnection client_;  // the panel's calls on the items
  QDBusConnection server_;  // the watcher's own connection, served on `thread_`
  std::unique_ptr<Watcher> watcher_;
  std::unique_ptr<QThread> thread_;
  QString name_;
  bool serving_ = false;
};

// A desktop notification service (org.freedesktop.Notifications) on its own connection and
// thread, which keeps what it is asked to show, offers actions, and can say that one was
// chosen, as a desktop's service does when the user clicks its button. Needs a
// QCoreApplication.
class NotificationServer {
 public:
  explicit NotificationServer(const std::string& busAddress);
  ~NotificationServer();
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  bool serving() const { return serving_; }
  struct Notification {
    QString appName;
    QString summary;
    QString body;
    uint id = 0;  // the id it was given: the one it replaced, or a new one
    uint replacesId = 0;
    QString appIcon;
    QStringList actions;  // key, label, key, label, …
    QVariantMap hints;
    int expireTimeout = 0;
  };
  std::vector<Notification> shown() const;
  // Emits ActionInvoked(id, key); true when the signal was sent.
  bool invokeAction(uint id, const QString& key) const;

  struct Service;  // the exported object, defined in the .cpp

 private:
  QDBusConnection connection_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<QThread> thread_;
  bool serving_ = false;
};

}  // namespace vantorel::test
