// macOS: the user-notification service (UNUserNotificationCenter), for a bundled app.
#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>

#include "menubar/qt/desktop_notification.h"

namespace vantorel {

void showDesktopNotification(const std::string& title, const std::string& body) {
  // The service belongs to an app bundle; a bare binary (a build tree) has none to ask.
  if (NSBundle.mainBundle.bundleIdentifier == nil) return;
  NSString* heading = [NSString stringWithUTF8String:title.c_str()];
  NSString* text = [NSString stringWithUTF8String:body.c_str()];
  if (heading == nil || text == nil) return;
  UNUserNotificationCenter* center = [UNUserNotificationCenter currentNotificationCenter];
  // Asked once; later calls answer at once with the user's choice.
  [center requestAuthorizationWithOptions:UNAuthorizationOptionAlert
                        completionHandler:^(BOOL granted, NSError* _Nullable) {
                          if (!granted) return;
                          UNMutableNotificationContent* content =
                              [[UNMutableNotificationContent alloc] init];
                          content.title = heading;
                          content.body = text;
                          UNNotificationRequest* request = [UNNotificationRequest
                              requestWithIdentifier:[[NSUUID UUID] UUIDString]
                                            content:content
                                            trigger:nil];
                          [center addNotificationRequest:request withCompletionHandler:nil];
                        }];
}

}  // namespace vantorel
