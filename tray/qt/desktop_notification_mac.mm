// macOS: the user-notification service (UNUserNotificationCenter), for a bundled app.
#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>

#include <QCoreApplication>
#include <atomic>
#include <optional>

#include "tray/qt/desktop_notification.h"
#include "tray/qt/desktop_notification_mac.h"

// Lets a notification show while the app is the active one: without a delegate macOS drops
// it silently then, and an accessory app is active whenever its menu or a dialog is open.
@interface VantorelNotificationPresenter : NSObject <UNUserNotificationCenterDelegate>
@end

@implementation VantorelNotificationPresenter
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler {
  completionHandler(UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionList);
}
@end

namespace vantorel {
namespace {

// The center holds its delegate weakly: this keeps it for the life of the process.
VantorelNotificationPresenter* presenter = nil;
// Set once the user or the system has said no; later notifications are not handed over.
std::atomic<bool> refused{false};
std::atomic_flag refusalLogged;  // clear
// Main thread only: who hears of the refusal, the refusal once it has come, and whether it
// was told.
std::function<void(NotificationRefusal)> refusalWatcher;
std::optional<NotificationRefusal> refusal;
bool refusalTold = false;

void tellRefusal() {
  if (!refusal || !refusalWatcher || refusalTold) return;
  refusalTold = true;
  refusalWatcher(*refusal);
}

bool inAppBundle() {
  // The service belongs to an app bundle; a bare binary (a build tree) has none to ask.
  return NSBundle.mainBundle.bundleIdentifier != nil;
}

// Logs why notifications are off and tells the watcher, once per process (the completion
// handlers that call it run on the service's own queue). A refusal with an error is the
// system's (an unsigned or ad-hoc build may not ask); one without is the user's answer.
void logRefusal(NSError* error) {
  refused = true;
  if (refusalLogged.test_and_set()) return;
  const NotificationRefusal why =
      error != nil ? NotificationRefusal::kNotAllowed : NotificationRefusal::kTurnedOff;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        app,
        [why] {
          refusal = why;
          tellRefusal();
        },
        Qt::QueuedConnection);
  }
  if (error != nil) {
    NSLog(@"Vantorel Helper: macOS refused notifications (%@); sync failures show in the "
          @"menu only. A build signed with a Developer ID may ask.",
          error.localizedDescription);
  } else {
    NSLog(@"Vantorel Helper: notifications are off in System Settings \u203A Notifications; "
          @"sync failures show in the menu only.");
  }
}

}  // namespace

void prepareDesktopNotifications() {
  if (!inAppBundle() || presenter != nil) return;
  UNUserNotificationCenter* center = [UNUserNotificationCenter currentNotificationCenter];
  presenter = [[VantorelNotificationPresenter alloc] init];
  center.delegate = presenter;
  // Asked once; later calls answer at once with the user's choice.
  [center requestAuthorizationWithOptions:UNAuthorizationOptionAlert
                        completionHandler:^(BOOL granted, NSError* _Nullable error) {
                          if (!granted) logRefusal(error);
                        }];
}

void watchNotificationRefusal(std::function<void(NotificationRefusal)> watcher) {
  refusalWatcher = std::move(watcher);
  tellRefusal();
}

// The service keeps nothing of ours between notifications; the bundle's icon is its icon,
// and its notifications carry no buttons.
struct DesktopNotifier::State {};

DesktopNotifier::DesktopNotifier() : state_(std::make_shared<State>()) {}
DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::show(const NotificationSpec& notification) {
  if (!inAppBundle() || refused) return;
  NSString* heading = [NSString stringWithUTF8String:notification.title.c_str()];
  NSString* text = [NSString stringWithUTF8String:notification.body.c_str()];
  if (heading == nil || text == nil) return;
  UNMutableNotificationContent* content = [[UNMutableNotificationContent alloc] init];
  content.title = heading;
  content.body = text;
  // One identifier for the app: a new notification takes the place of the last.
  UNNotificationRequest* request = [UNNotificationRequest requestWithIdentifier:@"vantorel-helper"
                                                                        content:content
                                                                        trigger:nil];
  [[UNUserNotificationCenter currentNotificationCenter]
      addNotificationRequest:request
       withCompletionHandler:^(NSError* _Nullable error) {
         if (error == nil) return;
         // Only "not allowed" turns them off for the process; any other failure (of this
         // one notification) is logged and the next one is tried.
         if ([error.domain isEqualToString:UNErrorDomain] &&
             error.code == UNErrorCodeNotificationsNotAllowed) {
           logRefusal(error);
         } else {
           NSLog(@"Vantorel Helper: a notification could not be shown (%@).",
                 error.localizedDescription);
         }
       }];
}

}  // namespace vantorel
