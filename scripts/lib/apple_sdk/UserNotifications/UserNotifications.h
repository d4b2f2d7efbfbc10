// Stand-in: the UserNotifications classes, methods and constants the helper uses, as Apple
// documents them (Objective-C++ only).
#pragma once
#include <Foundation/Foundation.h>

// NS_OPTIONS types, as the SDK declares them for C++: an integer type and its constants, so
// that options combine with |.
typedef NSUInteger UNAuthorizationOptions;
enum : NSUInteger {
  UNAuthorizationOptionBadge = 1 << 0,
  UNAuthorizationOptionSound = 1 << 1,
  UNAuthorizationOptionAlert = 1 << 2,
};

typedef NSUInteger UNNotificationPresentationOptions;
enum : NSUInteger {
  UNNotificationPresentationOptionList API_AVAILABLE(macos(11.0)) = 1 << 3,
  UNNotificationPresentationOptionBanner API_AVAILABLE(macos(11.0)) = 1 << 4,
};

// The service's own errors (NS_ENUM UNErrorCode): only "not allowed" is a refusal.
extern NSErrorDomain const UNErrorDomain;
typedef NSInteger UNErrorCode;
enum : NSInteger {
  UNErrorCodeNotificationsNotAllowed = 1,
};

@interface UNNotificationContent : NSObject
@end

@interface UNNotification : NSObject
@end

@interface UNMutableNotificationContent : UNNotificationContent
@property(copy) NSString* title;
@property(copy) NSString* body;
@end

@interface UNNotificationTrigger : NSObject
@end

@interface UNNotificationRequest : NSObject
+ (instancetype)requestWithIdentifier:(NSString*)identifier
                              content:(UNNotificationContent*)content
                              trigger:(UNNotificationTrigger*)trigger;
@end

@class UNUserNotificationCenter;

@protocol UNUserNotificationCenterDelegate
@optional
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:
             (void (^)(UNNotificationPresentationOptions options))completionHandler;
@end

@interface UNUserNotificationCenter : NSObject
+ (UNUserNotificationCenter*)currentNotificationCenter;
@property(weak) id<UNUserNotificationCenterDelegate> delegate;
- (void)requestAuthorizationWithOptions:(UNAuthorizationOptions)options
                      completionHandler:(void (^)(BOOL granted, NSError* error))completionHandler;
- (void)addNotificationRequest:(UNNotificationRequest*)request
         withCompletionHandler:(void (^)(NSError* error))completionHandler;
@end
