// The activation channel on the D-Bus session bus: a well-known name with the desktop's
// org.freedesktop.Application interface, whose Activate shows the running app, and an
// interface of the app's own whose Describe tells where it is.
#include "tray/qt/instance_activation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <optional>

namespace vantorel {
namespace {

const QString kService = QStringLiteral("com.vantorel.helper");
const QString kPath = QStringLiteral("/com/vantorel/helper");
const QString kInterface = QStringLiteral("org.freedesktop.Application");
const QString kInstanceInterface = QStringLiteral("com.vantorel.helper.Instance");

// Answers Activate(a{sv}) and Describe() -> s; every other call on the path gets an
// unknown-method error.
class ActivationObject : public QDBusVirtualObject {
 public:
  ActivationObject(std::function<void()> show, std::function<std::string()> describe)
      : show_(std::move(show)), describe_(std::move(describe)) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Application\">"
        "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>"
        "</method></interface>"
        "<interface name=\"com.vantorel.helper.Instance\">"
        "<method name=\"Describe\"><arg type=\"s\" name=\"whereabouts\" direction=\"out\"/>"
        "</method></interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() == QDBusMessage::MethodCallMessage && message.member() == "Describe" &&
        (message.interface().isEmpty() || message.interface() == kInstanceInterface)) {
      connection.send(message.createReply(QString::fromStdString(describe_())));
      return true;
    }
    if (message.type() != QDBusMessage::MethodCallMessage || message.member() != "Activate" ||
        (!message.interface().isEmpty() && message.interface() != kInterface)) {
      return false;
    }
    connection.send(message.createReply());
    // Later, from the event loop: showing may open a modal alert, which must not run inside
    // the bus's delivery of this call.
    QTimer::singleShot(0, this, show_);
    return true;
  }

 private:
  std::function<void()> show_;
  std::function<std::string()> describe_;
};

}  // namespace

struct InstanceActivation::Channel {
  Channel(std::function<void()> show, std::function<std::string()> describe)
      : object(std::move(show), std::move(describe)) {}
  ActivationObject object;
  bool registered = false;
};

InstanceActivation::InstanceActivation(std::function<void()> show,
                                       std::function<std::string()> describe)
    : channel_(std::make_unique<Channel>(std::move(show), std::move(describe))) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  if (!bus.registerVirtualObject(kPath, &channel_->object)) return;
  // The instance lock makes this the only tray app of the user; the name only says so on
  // the bus. Not queued: a name held elsewhere stays there.
  channel_->registered = bus.registerService(kService);
  if (!channel_->registered) bus.unregisterObject(kPath);
}

InstanceActivation::~InstanceActivation() {
  if (!channel_->registered) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(kService);
  bus.unregisterObject(kPath);
}

std::optional<std::string> activateRunningInstance(std::chrono::milliseconds timeout) {
  // Qt's bus connection wants an application object; a launch that found the lock taken
  // has none yet.
  std::optional<QCoreApplication> application;
  static int argc = 1;
  static char name[] = "vantorel-helper";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) application.emplace(argc, argv);

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  const auto ask = [&](const QString& interface, const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    call.setAutoStartService(false);
    call.setArguments(args);
    return bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
  };
  // Asked first: showing may open an alert, which holds the running app's main thread.
  const QDBusMessage described = ask(kInstanceInterface, "Describe", {});
  const QDBusMessage activated = ask(kInterface, "Activate", {QVariantMap{}});
  if (described.type() == QDBusMessage::ReplyMessage && !described.arguments().isEmpty()) {
    return described.arguments().at(0).toString().toStdString();
  }
  if (activated.type() == QDBusMessage::ReplyMessage) return std::string();
  return std::nullopt;
}

}  // namespace vantorel
