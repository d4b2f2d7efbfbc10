// Desktop notifications: the system's service for short messages outside any window.
#pragma once

#include <string>

namespace vantorel {

// Hands a notification with `title` and `body` to the desktop's notification service and
// returns at once, without waiting for it (the freedesktop service on the session bus; the
// user-notification service on macOS, which asks the user once for permission). Nothing
// happens where there is no service or the user declined. Main thread; needs a
// QApplication.
void showDesktopNotification(const std::string& title, const std::string& body);

}  // namespace vantorel
