// X11 and Wayland desktops: the StatusNotifier item answered in Qt's place, as a menu.
#include "tray/qt/menu_only_item.h"

#include <unistd.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QVariantMap>
#include <optional>

namespace vantorel {
namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

const char* classInfo(const QObject& object, const char* name) {
  const QMetaObject* meta = object.metaObject();
  const int index = meta->indexOfClassInfo(name);
  return index < 0 ? "" : meta->classInfo(index).value();
}

// The object that serves the item's interface for Qt's tray icon `item`.
QObject* itemAdaptor(QObject& item) {
  for (QObject* child : item.children()) {
    if (qobject_cast<QDBusAbstractAdaptor*>(child) &&
        kItemInterface == QLatin1String(classInfo(*child, "D-Bus Interface"))) {
      return child;
    }
  }
  return nullptr;
}

bool reply(const QDBusConnection& connection, const QDBusMessage& message,
           const QVariantList& arguments = {}) {
  return connection.send(message.createReply(arguments));
}

bool refuse(const QDBusConnection& connection, const QDBusMessage& message,
            QDBusError::ErrorType type, const QString& text) {
  return connection.send(message.createErrorReply(type, text));
}

}  // namespace

struct MenuOnlyItem::Object : QDBusVirtualObject {
  Object(const QDBusConnection& bus, QObject& adaptor) : connection(bus), qtItem(&adaptor) {}

  QString introspect(const QString&) const override {
    return qtItem ? QString::fromUtf8(classInfo(*qtItem, "D-Bus Introspection")) : QString();
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (!qtItem) return false;
    if (message.interface() == kProperties) return answerProperties(message, bus);
    if (message.interface().isEmpty() || message.interface() == kItemInterface) {
      return call(message, bus);
    }
    return false;  // Qt answers introspection, and that the rest is unknown
  }

  // What Qt's item says, with what the app adds to it (its dynamic properties, such as the
  // accessible descriptions), except that the item is a menu.
  QVariantMap properties() const {
    QVariantMap all;
    const QMetaObject* meta = qtItem->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
      all.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(qtItem));
    }
    for (const QByteArray& name : qtItem->dynamicPropertyNames()) {
      all.insert(QString::fromLatin1(name), qtItem->property(name.constData()));
    }
    all.insert(QStringLiteral("ItemIsMenu"), true);
    return all;
  }

  std::optional<QVariant> property(const QString& name) const {
    if (name == QLatin1String("ItemIsMenu")) return QVariant(true);
    const QByteArray key = name.toLatin1();
    const QMetaObject* meta = qtItem->metaObject();
    const int index = meta->indexOfProperty(key.constData());
    if (index >= meta->propertyOffset()) return meta->property(index).read(qtItem);
    if (qtItem->dynamicPropertyNames().contains(key)) return qtItem->property(key.constData());
    return std::nullopt;
  }

  bool answerProperties(const QDBusMessage& message, const QDBusConnection& bus) const {
    const QVariantList arguments = message.arguments();
    const QString interface = arguments.value(0).toString();
    if (interface != kItemInterface) {
      return refuse(bus, message, QDBusError::UnknownInterface, interface);
    }
    if (message.member() == QLatin1String("GetAll")) {
      return reply(bus, message, {QVariant::fromValue(properties())});
    }
    const QString name = arguments.value(1).toString();
    // Hosts read one property after each change signal: only that one is made (the icon's
    // pixmaps are converted only when asked for).
    const std::optional<QVariant> value = property(name);
    if (!value) return refuse(bus, message, QDBusError::UnknownProperty, name);
    if (message.member() == QLatin1String("Get")) {
      return reply(bus, message, {QVariant::fromValue(QDBusVariant(*value))});
    }
    return refuse(bus, message, QDBusError::PropertyReadOnly, name);
  }

  // Activate, ContextMenu, SecondaryActivate and Scroll go to Qt's item, as they would.
  bool call(const QDBusMessage& message, const QDBusConnection& bus) const {
    const QVariantList arguments = message.arguments();
    const QMetaObject* meta = qtItem->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (method.methodType() != QMetaMethod::Slot ||
          method.name() != message.member().toLatin1() ||
          method.parameterCount() != arguments.size() || arguments.size() > 2) {
        continue;
      }
      QVariantList values = arguments;
      // QGenericArgument keeps only pointers: the type names and values live here until the
      // call returns.
      QByteArray typeNames[2];
      QGenericArgument passed[2];
      for (int k = 0; k < values.size(); ++k) {
        if (!values[k].convert(method.parameterMetaType(k))) {
          return refuse(bus, message, QDBusError::InvalidArgs, message.member());
        }
        typeNames[k] = method.parameterTypeName(k);
        passed[k] = QGenericArgument(typeNames[k].constData(), values[k].constData());
      }
      method.invoke(qtItem, Qt::DirectConnection, passed[0], passed[1]);
      return reply(bus, message);
    }
    return refuse(bus, message, QDBusError::UnknownMethod, message.member());
  }

  void signal(const char* name) const {
    connection.send(QDBusMessage::createSignal(kItemPath, kItemInterface, QLatin1String(name)));
  }

  QDBusConnection connection;
  QPointer<QObject> qtItem;  // Qt's own, owned by its tray icon
};

namespace {

// This process's StatusNotifier item as Qt's tray icon exports it: the object registered at
// the item's path (Qt's, or this one in its place) and Qt's adaptor behind it.
struct FoundItem {
  QDBusConnection connection;
  QObject* registered;
  QObject* adaptor;
};

// Qt's tray icon has a bus connection of its own, named
// "org.kde.StatusNotifierItem-<pid>-<n>", where n counts the tray icons Qt made (the probes
// of QSystemTrayIcon::isSystemTrayAvailable among them), so a few are tried.
std::optional<FoundItem> findItem() {
  constexpr int kIcons = 16;
  for (int n = 1; n <= kIcons; ++n) {
    QDBusConnection connection(
        QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(n));
    QObject* registered =
        connection.isConnected() ? connection.objectRegisteredAt(kItemPath) : nullptr;
    if (!registered) continue;
    auto* ours = dynamic_cast<MenuOnlyItem::Object*>(registered);
    QObject* adaptor = ours ? ours->qtItem.data() : itemAdaptor(*registered);
    if (adaptor) return FoundItem{connection, registered, adaptor};
  }
  return std::nullopt;
}

}  // namespace

QObject* MenuOnlyItem::qtItemAdaptor() {
  const auto found = findItem();
  return found ? found->adaptor : nullptr;
}

MenuOnlyItem::MenuOnlyItem() = default;

MenuOnlyItem::~MenuOnlyItem() {
  if (object_ && object_->connection.objectRegisteredAt(kItemPath) == object_.get()) {
    object_->connection.unregisterObject(kItemPath);
  }
}

bool MenuOnlyItem::install() {
  if (object_) return false;
  auto found = findItem();
  if (!found || dynamic_cast<Object*>(found->registered)) return false;
  QDBusConnection& connection = found->connection;
  auto object = std::make_unique<Object>(connection, *found->adaptor);
  // The path keeps its bus name and its registration with the watcher: the panel notices
  // nothing but the answers, which it reads afresh at the signal below.
  connection.unregisterObject(kItemPath);
  if (!connection.registerVirtualObject(kItemPath, object.get())) {
    connection.registerObject(kItemPath, found->registered, QDBusConnection::ExportAdaptors);
    return false;
  }
  object_ = std::move(object);
  object_->signal("NewIcon");
  return true;
}

void MenuOnlyItem::iconChanged() {
  if (object_) object_->signal("NewIcon");
}

void MenuOnlyItem::toolTipChanged() {
  if (object_) object_->signal("NewToolTip");
}

void MenuOnlyItem::menuChanged() {
  if (object_) object_->signal("NewMenu");
}

}  // namespace vantorel
