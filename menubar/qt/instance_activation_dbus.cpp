// The activation channel on the D-Bus session bus: a well-known name with the desktop's
// org.freedesktop.Application interface, whose Activate shows the running app.
#include "menubar/qt/instance_activation.h"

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

// Answers Activate(a{sv}); every other call on the path gets an unknown-method error.
class ActivationObject : public QDBusVirtualObject {
 public:
  explicit ActivationObject(std::function<void()> show) : show_(std::move(show)) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Application\">"
        "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>"
        "</method></interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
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
};

}  // namespace

struct InstanceActivation::Channel {
  explicit Channel(std::function<void()> show) : object(std::move(show)) {}
  ActivationObject object;
  bool registered = false;
};

InstanceActivation::InstanceActivation(std::function<void()> show)
    : channel_(std::make_unique<Channel>(std::move(show))) {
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

bool activateRunningInstance(std::chrono::milliseconds timeout) {
  // Qt's bus connection wants an application object; a launch that found the lock taken
  // has none yet.
  std::optional<QCoreApplication> application;
  static int argc = 1;
  static char name[] = "vantorel-helper";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) application.emplace(argc, argv);

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Activate");
  call.setAutoStartService(false);
  call << QVariantMap{};
  const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace vantorel
