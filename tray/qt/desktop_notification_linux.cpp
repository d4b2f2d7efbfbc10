// X11 and Wayland desktops: org.freedesktop.Notifications on the session bus.
#include "tray/qt/desktop_notification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <QVariantMap>
#include <optional>
#include <string_view>
#include <vector>

#include "config/runtime_file.h"

namespace vantorel {
namespace notification_detail {

// Takes the service's signals, which Qt's D-Bus delivers only to slots.
class Listener : public QObject {
  Q_OBJECT
 public:
  std::function<void(uint, const QString&)> invoked;
  std::function<void(uint)> closed;

 public slots:
  void actionInvoked(uint id, const QString& key) {
    if (invoked) invoked(id, key);
  }
  void notificationClosed(uint id, uint /*reason*/) {
    if (closed) closed(id);
  }
};

}  // namespace notification_detail

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kIconName = QStringLiteral("vantorel-helper");
// A brief word (a manual sync that worked) goes after this long.
constexpr int kTransientTimeoutMs = 5000;

QDBusMessage notificationsCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

// The app's icon as a file that the service can read: the theme's icon is there only where
// the package installed it, so a build tree or an unusual prefix would show a placeholder.
// Written once per process, owner-only, into the app's folder in the user's runtime folder
// (writeRuntimeFile); empty where there is none, and the icon goes by name.
QString iconFile() {
  QFile source(QStringLiteral(":/vantorel/icons/tray-64@2x.png"));
  if (!source.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = source.readAll();
  const auto path =
      writeRuntimeFile("vantorel-helper-notification.png",
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return path ? QString::fromStdString(path->string()) : QString();
}

}  // namespace

struct DesktopNotifier::State {
  notification_detail::Listener listener;
  std::optional<QString> icon;  // the icon's name or file, found at the first notification
  std::uint64_t shows = 0;      // notifications asked for so far; a later one wins
  uint shownId = 0;             // the service's id of the one shown now, 0 for none
  std::vector<NotificationAction> actions;  // the shown one's, by index as their keys

  const QString& appIcon() {
    if (!icon) {
      // An icon that the theme has is named; otherwise the file, or the name all the same.
      icon = QIcon::hasThemeIcon(kIconName) ? kIconName : iconFile();
      if (icon->isEmpty()) icon = kIconName;
    }
    return *icon;
  }
};

DesktopNotifier::DesktopNotifier() : state_(std::make_shared<State>()) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  State* state = state_.get();
  state->listener.invoked = [state](uint id, const QString& key) {
    bool known = false;
    const auto index = key.toUInt(&known);
    if (id != state->shownId || !known || index >= state->actions.size()) return;
    // From the event loop, not from inside the bus's delivery: the action may open a
    // dialog, and may show another notification, which replaces the list.
    if (const std::function<void()> invoke = state->actions[index].invoke) {
      QTimer::singleShot(0, qApp, invoke);
    }
  };
  state->listener.closed = [state](uint id) {
    if (id == state->shownId) state->actions.clear();
  };
  bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), &state->listener,
              SLOT(actionInvoked(uint, QString)));
  bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), &state->listener,
              SLOT(notificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::show(const NotificationSpec& notification) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  const std::uint64_t show = ++state_->shows;
  // A service that draws markup in the body needs the text escaped (a server's error text
  // may look like markup); one that does not would show the escapes. Actions are offered
  // only to a service that draws them.
  auto* capabilities =
      new QDBusPendingCallWatcher(bus.asyncCall(notificationsCall("GetCapabilities")), qApp);
  const std::weak_ptr<State> weak = state_;
  QObject::connect(
      capabilities, &QDBusPendingCallWatcher::finished,
      [bus, weak, show, notification](QDBusPendingCallWatcher* call) mutable {
        call->deleteLater();
        const auto state = weak.lock();
        const QDBusPendingReply<QStringList> reply = *call;
        if (!state || reply.isError() || show != state->shows) return;
        const QStringList offered = reply.value();
        const QString plain = QString::fromStdString(notification.body);
        QStringList actions;
        if (offered.contains(QStringLiteral("actions"))) {
          for (std::size_t i = 0; i < notification.actions.size(); ++i) {
            actions << QString::number(i) << QString::fromStdString(notification.actions[i].label);
          }
        }
        // The launcher's name, as the app set it at start.
        QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()}};
        const QString icon = state->appIcon();
        if (icon.startsWith('/')) hints.insert(QStringLiteral("image-path"), icon);
        if (notification.transient) hints.insert(QStringLiteral("transient"), true);
        // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
        // expire_timeout) answers the notification's id.
        QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
        notify << QStringLiteral("Vantorel Helper") << state->shownId << icon
               << QString::fromStdString(notification.title)
               << (offered.contains(QStringLiteral("body-markup")) ? plain.toHtmlEscaped() : plain)
               << actions << hints << (notification.transient ? kTransientTimeoutMs : -1);
        auto* sent = new QDBusPendingCallWatcher(bus.asyncCall(notify), qApp);
        QObject::connect(sent, &QDBusPendingCallWatcher::finished,
                         [weak, show, notification](QDBusPendingCallWatcher* answer) {
                           answer->deleteLater();
                           const auto state = weak.lock();
                           const QDBusPendingReply<uint> id = *answer;
                           if (!state || id.isError() || show != state->shows) return;
                           state->shownId = id.value();
                           state->actions = notification.actions;
                         });
      });
}

// The freedesktop service says nothing of notifications that the user turned off for the app:
// it takes them and shows none, so there is no refusal to pass on.
void watchNotificationRefusal(std::function<void(NotificationRefusal)>) {}

}  // namespace vantorel

#include "desktop_notification_linux.moc"
