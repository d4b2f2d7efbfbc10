// X11 and Wayland desktops: registering the StatusNotifier item again with each new watcher.
#include "tray/qt/tray_registration.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "tray/qt/menu_only_item.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// The bus names of this process's StatusNotifier item. Qt's tray icon has a bus connection
// of its own, named like the item's well-known name "org.kde.StatusNotifierItem-<pid>-<n>".
// It registers with the watcher by that name or by the connection's unique name, and a
// watcher may list the unique name of the connection that owns the well-known one.
struct ItemNames {
  // What to register: the well-known names when there are, else the unique names of this
  // process's connections other than `bus` (the app has no other). Empty while there is
  // none (an XEmbed tray, or no icon yet).
  QStringList registered;
  // What a watcher may list the item by: both kinds.
  QStringList all;
};

ItemNames itemNames(const QDBusConnection& bus) {
  const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(::getpid());
  QStringList named, unique;
  for (const QString& name : bus.interface()->registeredServiceNames().value()) {
    if (name.startsWith(prefix)) {
      named.append(name);
    } else if (name.startsWith(':') && name != bus.baseService() &&
               bus.interface()->servicePid(name).value() == static_cast<uint>(::getpid())) {
      unique.append(name);
    }
  }
  return {named.isEmpty() ? unique : named, named + unique};
}

QDBusMessage watcherCall(const QString& method) {
  return QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher, method);
}

QDBusMessage registeredItemsCall() {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), "Get");
  get << kWatcher << QStringLiteral("RegisteredStatusNotifierItems");
  return get;
}

bool listsAny(const QDBusMessage& reply, const QStringList& services) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return watcherListsItem(reply.arguments().at(0).value<QDBusVariant>().variant().toStringList(),
                          services);
}

}  // namespace

struct TrayRegistration::Follower {
  // The delays between attempts while a new watcher refuses: a panel that restarts takes a
  // few seconds to be ready, and one that never is gets asked every half minute.
  static constexpr std::chrono::milliseconds kFirstDelay = 250ms;
  static constexpr std::chrono::milliseconds kLongestDelay = 30s;

  Follower()
      : bus(QDBusConnection::sessionBus()),
        watcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange) {
    retry.setSingleShot(true);
    QObject::connect(&retry, &QTimer::timeout, [this] { attempt(); });
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged,
                     [this](const QString&, const QString&, const QString& owner) {
                       delay = kFirstDelay;
                       retry.stop();
                       if (!owner.isEmpty()) attempt();
                     });
  }

  // Registers the item unless the watcher lists it already; on a refusal, tries again later.
  void attempt() {
    const ItemNames names = itemNames(bus);
    if (names.registered.isEmpty()) return;  // no StatusNotifier item: nothing to register
    auto* listed = new QDBusPendingCallWatcher(bus.asyncCall(registeredItemsCall()), &watcher);
    QObject::connect(listed, &QDBusPendingCallWatcher::finished,
                     [this, names](QDBusPendingCallWatcher* call) {
                       call->deleteLater();
                       if (listsAny(call->reply(), names.all)) return;
                       for (const QString& service : names.registered) registerItem(service);
                     });
  }

  void registerItem(const QString& service) {
    QDBusMessage call = watcherCall(QStringLiteral("RegisterStatusNotifierItem"));
    call << service;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), &watcher);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished,
                     [this](QDBusPendingCallWatcher* reply) {
                       reply->deleteLater();
                       if (!reply->isError() || retry.isActive()) return;
                       retry.start(delay);
                       delay = std::min(delay * 2, kLongestDelay);
                     });
  }

  QDBusConnection bus;
  QDBusServiceWatcher watcher;  // also the parent of the calls in flight
  QTimer retry;
  // Qt's adaptor of this process's item, once found: looked up once, not at every tool tip.
  QPointer<QObject> itemAdaptor;
  std::chrono::milliseconds delay = kFirstDelay;
};

TrayRegistration::TrayRegistration() {
  if (QDBusConnection::sessionBus().isConnected()) follower_ = std::make_unique<Follower>();
}

TrayRegistration::~TrayRegistration() = default;

bool TrayRegistration::iconShown() const {
  if (!follower_) return true;
  const ItemNames names = itemNames(follower_->bus);
  if (names.registered.isEmpty()) return true;  // the icon is not a StatusNotifier item
  if (!follower_->bus.interface()->isServiceRegistered(kWatcher).value()) return false;
  return listsAny(follower_->bus.call(registeredItemsCall(), QDBus::Block, 500), names.all);
}

void TrayRegistration::setAccessibleDescription(const QString& text) {
  // Qt's adaptor has no such properties; the item's Properties.Get and GetAll also answer
  // with the adaptor's dynamic properties, read on this same (main) thread (MenuOnlyItem's
  // answers, and Qt's own for Get). The introspection data leaves them out: hosts ask for
  // these two by name.
  if (!follower_) return;
  if (!follower_->itemAdaptor) follower_->itemAdaptor = MenuOnlyItem::qtItemAdaptor();
  QObject* adaptor = follower_->itemAdaptor.data();
  if (!adaptor) return;
  QString description = text;
  description.replace('\n', QStringLiteral(", "));  // read out as one line
  if (adaptor->property("IconAccessibleDesc").toString() == description) return;
  adaptor->setProperty("IconAccessibleDesc", description);
  adaptor->setProperty("AttentionAccessibleDesc", description);
}

}  // namespace vantorel
