// Desktop notifications: the system's service for short messages outside any window.
#pragma once

#include <functional>
#include <memory>

#include "tray/ui_layer.h"

namespace vantorel {

// Hands the app's notifications to the desktop's notification service, each without
// waiting for it (the freedesktop service on the session bus; the user-notification service
// on macOS, which asks the user once for permission). Nothing happens where there is no
// service or the user declined. A new notification takes the place of the one shown before.
// Where the service offers actions, the notification's actions are its buttons; choosing
// one runs its `invoke` on the main thread while the notifier lives. Main thread only;
// needs a QApplication.
class DesktopNotifier {
 public:
  DesktopNotifier();
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void show(const NotificationSpec& notification);

  struct State;  // the platform's own, shared with the service's answers still to come

 private:
  std::shared_ptr<State> state_;
};

// Calls `refused` once, on the main thread, when the notification service refuses the app's
// notifications (on macOS: the user declined them, or the system refused this build), also
// when that happened before this call. Never on Linux, whose service does not say so.
// Main thread only; needs a QApplication.
void watchNotificationRefusal(std::function<void(NotificationRefusal)> refused);

}  // namespace vantorel
