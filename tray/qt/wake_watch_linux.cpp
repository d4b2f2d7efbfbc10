// Linux: logind's PrepareForSleep signal on the system bus.
#include "tray/qt/wake_watch.h"

#include <QDBusConnection>
#include <QTimer>

namespace vantorel {

struct WakeWatch::Listener {
  QTimer relay;  // its start() slot takes the signal; its timeout calls back from the loop
};

WakeWatch::WakeWatch(std::function<void()> changed) : listener_(std::make_unique<Listener>()) {
  listener_->relay.setSingleShot(true);
  listener_->relay.setInterval(0);
  QObject::connect(&listener_->relay, &QTimer::timeout, std::move(changed));
  // PrepareForSleep(true) comes before the sleep and (false) after it; both are a moment to
  // look at the clock, so the argument is not needed.
  QDBusConnection::systemBus().connect(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
      &listener_->relay, SLOT(start()));
}

WakeWatch::~WakeWatch() = default;

}  // namespace vantorel
