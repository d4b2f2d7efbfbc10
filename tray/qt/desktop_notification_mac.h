// macOS: setting up the user-notification service before the first notification.
#pragma once

namespace vantorel {

// Makes notifications show while the app is active too (macOS otherwise holds them back for
// the frontmost app) and asks the user once for permission; a refusal, or a build that macOS
// does not let ask (an unsigned one), is logged once and told to the watcher of
// watchNotificationRefusal (desktop_notification.h). Does nothing outside an app bundle.
// Main thread, after NSApplication exists; call once, at launch.
void prepareDesktopNotifications();

}  // namespace vantorel
