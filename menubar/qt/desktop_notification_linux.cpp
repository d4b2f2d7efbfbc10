// X11 and Wayland desktops: org.freedesktop.Notifications on the session bus.
#include "menubar/qt/desktop_notification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace vantorel {
namespace {

// The launcher's name without ".desktop", after the session bus name that the app owns.
constexpr char kDesktopEntry[] = "com.vantorel.helper";

QDBusMessage notificationsCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                        QStringLiteral("/org/freedesktop/Notifications"),
                                        QStringLiteral("org.freedesktop.Notifications"), method);
}

}  // namespace

void showDesktopNotification(const std::string& title, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // A service that draws markup in the body needs the text escaped (a server's error text
  // may look like markup); one that does not would show the escapes.
  auto* capabilities = new QDBusPendingCallWatcher(
      bus.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), qApp);
  const QString summary = QString::fromStdString(title);
  const QString plain = QString::fromStdString(body);
  QObject::connect(
      capabilities, &QDBusPendingCallWatcher::finished,
      [bus, summary, plain](QDBusPendingCallWatcher* call) mutable {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) return;  // no notification service
        const bool markup = reply.value().contains(QStringLiteral("body-markup"));
        // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
        // expire_timeout); its reply (the notification's id) is not needed.
        QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
        notify << QStringLiteral("Vantorel Helper") << 0u << QStringLiteral("vantorel-helper")
               << summary << (markup ? plain.toHtmlEscaped() : plain) << QStringList()
               << QVariantMap{{QStringLiteral("desktop-entry"), QLatin1String(kDesktopEntry)}}
               << -1;
        bus.asyncCall(notify);
      });
}

}  // namespace vantorel
