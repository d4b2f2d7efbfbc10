// The test's session bus and StatusNotifier watcher/host, and the panel's D-Bus calls.
#include "tests/support/tray_status_notifier_host.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QThread>
#include <fstream>
#include <mutex>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
constexpr int kCallTimeoutMs = 5000;

const char* const kWatcherInterfaceXml = R"(<interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface>
<interface name="org.freedesktop.DBus.Properties">
<method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
</interface>)";

// A menu layout node (ia{sv}av): its entry, then its children's, in menu order.
void readLayout(const QDBusArgument& node, std::vector<DBusMenuEntry>& entries, bool root) {
  DBusMenuEntry entry;
  node.beginStructure();
  node >> entry.id >> entry.properties;
  if (!root) entries.push_back(entry);
  node.beginArray();
  while (!node.atEnd()) {
    QDBusVariant child;
    node >> child;
    readLayout(child.variant().value<QDBusArgument>(), entries, false);
  }
  node.endArray();
  node.endStructure();
}

std::vector<DBusIconImage> readImages(const QDBusArgument& images) {
  std::vector<DBusIconImage> result;
  images.beginArray();
  while (!images.atEnd()) {
    DBusIconImage image;
    images.beginStructure();
    images >> image.width >> image.height >> image.argb;
    images.endStructure();
    result.push_back(image);
  }
  images.endArray();
  return result;
}

}  // namespace

void PrintTo(const DBusIconImage& image, std::ostream* out) {
  *out << image.width << "x" << image.height << " image, bytes hashed " << qHash(image.argb);
}

SessionBus::SessionBus(const TrayTestPrograms& programs, const std::filesystem::path& directory)
    : daemon_(
          [&] {
            const auto config = directory / "session-bus.conf";
            std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path="
                                  << (directory / "bus").string()
                                  << "</listen><policy context=\"default\">"
                                     "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                     "</policy></busconfig>\n";
            return std::vector<std::string>{programs.timeout,    "300",
                                            programs.dbusDaemon, "--config-file=" + config.string(),
                                            "--nofork",          "--print-address=1"};
          }(),
          {}, directory / "dbus.log") {
  const auto line = waitFor(
      [&]() -> std::optional<std::string> {
        const std::string log = daemon_.log();
        const auto end = log.find('\n');
        if (log.rfind("unix:", 0) != 0 || end == std::string::npos) return std::nullopt;
        return log.substr(0, end);
      },
      10s);
  if (line) address_ = *line;
}

struct StatusNotifierHost::Watcher : QDBusVirtualObject {
  QString introspect(const QString&) const override { return kWatcherInterfaceXml; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (member == "Introspect") {
      connection.send(message.createReply(QString("<node>") + kWatcherInterfaceXml + "</node>"));
    } else if (member == "RegisterStatusNotifierItem" && args.size() == 1) {
      // An item may give its object path instead of a bus name: then its sender is the name.
      QString service = args[0].toString();
      QString path = kItemPath;
      if (service.startsWith('/')) {
        path = service;
        service = message.service();
      }
      QString entry = service;  // as the watcher lists it
      if (form == WatcherEntryForm::kBusNameAndPath) entry = service + path;
      if (form == WatcherEntryForm::kBusNameAtPath) {
        // GNOME's extension lists the unique name of the well-known name's owner.
        const QString owner =
            service.startsWith(':') ? service : connection.interface()->serviceOwner(service);
        entry = owner + '@' + path;
      }
      {
        std::lock_guard lock(mutex);
        if (refusals > 0) {
          --refusals;
          connection.send(message.createErrorReply(QDBusError::Failed, "not ready yet"));
          return true;
        }
        registered.push_back(service);
        entries.append(entry);
      }
      connection.send(message.createReply());
      connection.send(
          QDBusMessage::createSignal(kWatcherPath, kWatcherService, "StatusNotifierItemRegistered")
          << entry);
    } else if (member == "RegisterStatusNotifierHost") {
      connection.send(message.createReply());
    } else if (member == "Get" && args.size() == 2) {
      connection.send(
          message.createReply(QVariant::fromValue(QDBusVariant(property(args[1].toString())))));
    } else if (member == "GetAll") {
      QVariantMap all;
      for (const char* name :
           {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"}) {
        all.insert(name, property(name));
      }
      connection.send(message.createReply(all));
    } else {
      return false;
    }
    return true;
  }

  QVariant property(const QString& name) const {
    if (name == "IsStatusNotifierHostRegistered") return hostRegistered;
    if (name == "ProtocolVersion") return 0;
    std::lock_guard lock(mutex);
    return entries;
  }

  WatcherEntryForm form = WatcherEntryForm::kBusNameAndPath;  // set before it serves
  bool hostRegistered = true;                                 // set before it serves
  mutable std::mutex mutex;
  std::vector<QString> registered;  // guarded by mutex
  QStringList entries;              // the same, as listed; guarded by mutex
  int refusals = 0;                 // guarded by mutex
};

StatusNotifierHost::StatusNotifierHost(const std::string& busAddress, const QString& name,
                                       int refusals, WatcherEntryForm form, bool hostRegistered)
    : client_(QDBusConnection::connectToBus(QString::fromStdString(busAddress), "panel-" + name)),
      server_(QDBusConnection::connectToBus(QString::fromStdString(busAddress), "watcher-" + name)),
      watcher_(std::make_unique<Watcher>()),
      thread_(std::make_unique<QThread>()),
      name_(name) {
  if (!client_.isConnected() || !server_.isConnected()) return;
  watcher_->refusals = refusals;
  watcher_->form = form;
  watcher_->hostRegistered = hostRegistered;
  thread_->start();
  watcher_->moveToThread(thread_.get());
  serving_ =
      server_.registerVirtualObject(kWatcherPath, watcher_.get()) &&
      server_.interface()
              ->registerService(kWatcherService, QDBusConnectionInterface::ReplaceExistingService,
                                QDBusConnectionInterface::AllowReplacement)
              .value() == QDBusConnectionInterface::ServiceRegistered;
}

StatusNotifierHost::~StatusNotifierHost() {
  server_.unregisterObject(kWatcherPath);
  thread_->quit();
  thread_->wait();
  QDBusConnection::disconnectFromBus("watcher-" + name_);
  QDBusConnection::disconnectFromBus("panel-" + name_);
}

std::vector<QString> StatusNotifierHost::items() const {
  std::lock_guard lock(watcher_->mutex);
  return watcher_->registered;
}

QStringList StatusNotifierHost::listed() const {
  std::lock_guard lock(watcher_->mutex);
  return watcher_->entries;
}

std::optional<StatusNotifierHost::ToolTip> StatusNotifierHost::toolTip(
    const QString& service) const {
  QDBusMessage get = QDBusMessage::createMethodCall(service, kItemPath, kProperties, "Get");
  get << kItemInterface << QStringLiteral("ToolTip");
  const QDBusMessage reply = client_.call(get, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  // (sa(iiay)ss): icon name, icon images, title, text.
  const auto value = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
  ToolTip tip;
  QString iconName;
  value.beginStructure();
  value >> iconName;
  readImages(value);
  value >> tip.title >> tip.subTitle;
  value.endStructure();
  return tip;
}

QVariant StatusNotifierHost::itemProperty(const QString& service, const QString& name) const {
  QDBusMessage get = QDBusMessage::createMethodCall(service, kItemPath, kProperties, "Get");
  get << kItemInterface << name;
  const QDBusMessage reply = client_.call(get, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return reply.arguments().at(0).value<QDBusVariant>().variant();
}

std::vector<DBusIconImage> StatusNotifierHost::iconPixmap(const QString& service) const {
  QDBusMessage get = QDBusMessage::createMethodCall(service, kItemPath, kProperties, "Get");
  get << kItemInterface << QStringLiteral("IconPixmap");
  const QDBusMessage reply = client_.call(get, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return readImages(reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>());
}

std::optional<std::vector<DBusMenuEntry>> StatusNotifierHost::menuLayout(
    const QString& service) const {
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, kMenuPath, kMenuInterface, "GetLayout");
  call << 0 << -1 << QStringList();
  const QDBusMessage reply = client_.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
    return std::nullopt;
  }
  std::vector<DBusMenuEntry> entries;
  readLayout(reply.arguments().at(1).value<QDBusArgument>(), entries, true);
  return entries;
}

std::optional<DBusMenuEntry> StatusNotifierHost::menuEntry(const QString& service,
                                                           const QString& label) const {
  for (const DBusMenuEntry& entry : menuLayout(service).value_or(std::vector<DBusMenuEntry>{})) {
    if (entry.label() == label) return entry;
  }
  return std::nullopt;
}

bool StatusNotifierHost::menuEvent(const QString& service, int id, const QString& eventId) const {
  QDBusMessage call = QDBusMessage::createMethodCall(service, kMenuPath, kMenuInterface, "Event");
  call << id << eventId << QVariant::fromValue(QDBusVariant(QString())) << 0u;
  return client_.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool StatusNotifierHost::click(const QString& service, const QString& method, int x, int y) const {
  QDBusMessage call = QDBusMessage::createMethodCall(service, kItemPath, kItemInterface, method);
  call << x << y;
  return client_.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool StatusNotifierHost::aboutToShow(const QString& service, int id) const {
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, kMenuPath, kMenuInterface, "AboutToShow");
  call << id;
  return client_.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

struct NotificationServer::Service : QDBusVirtualObject {
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> args = message.arguments();
    if (message.member() == "GetCapabilities") {
      connection.send(message.createReply(QStringList{"body", "actions"}));
    } else if (message.member() == "Notify" && args.size() == 8) {
      std::lock_guard lock(mutex);
      Notification n;
      n.appName = args[0].toString();
      n.summary = args[3].toString();
      n.body = args[4].toString();
      n.replacesId = args[1].toUInt();
      // As desktops do: a known id is replaced in place, any other gets a new one.
      n.id = n.replacesId != 0 && n.replacesId <= lastId ? n.replacesId : ++lastId;
      n.appIcon = args[2].toString();
      n.actions = qdbus_cast<QStringList>(args[5]);
      n.hints = qdbus_cast<QVariantMap>(args[6]);
      n.expireTimeout = args[7].toInt();
      shown.push_back(n);
      connection.send(message.createReply(n.id));
    } else {
      return false;
    }
    return true;
  }

  mutable std::mutex mutex;
  std::vector<Notification> shown;  // guarded by mutex
  uint lastId = 0;                  // guarded by mutex
};

NotificationServer::NotificationServer(const std::string& busAddress)
    : connection_(
          QDBusConnection::connectToBus(QString::fromStdString(busAddress), "notifications")),
      service_(std::make_unique<Service>()),
      thread_(std::make_unique<QThread>()) {
  if (!connection_.isConnected()) return;
  thread_->start();
  service_->moveToThread(thread_.get());
  serving_ = connection_.registerVirtualObject("/org/freedesktop/Notifications", service_.get()) &&
             connection_.registerService("org.freedesktop.Notifications");
}

NotificationServer::~NotificationServer() {
  connection_.unregisterObject("/org/freedesktop/Notifications");
  thread_->quit();
  thread_->wait();
  QDBusConnection::disconnectFromBus("notifications");
}

bool NotificationServer::invokeAction(uint id, const QString& key) const {
  QDBusMessage signal = QDBusMessage::createSignal(
      "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
  signal << id << key;
  return connection_.send(signal);
}

std::vector<NotificationServer::Notification> NotificationServer::shown() const {
  std::lock_guard lock(service_->mutex);
  return service_->shown;
}

}  // namespace vantorel::test
