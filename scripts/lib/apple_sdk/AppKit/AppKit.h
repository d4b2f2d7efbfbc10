// Stand-in: the AppKit classes, methods and constants the helper uses, as Apple documents
// them (Objective-C++ only).
#pragma once
#include <Foundation/Foundation.h>

@class NSWindow;

typedef enum : NSInteger {
  NSApplicationActivationPolicyRegular = 0,
  NSApplicationActivationPolicyAccessory = 1,
  NSApplicationActivationPolicyProhibited = 2,
} NSApplicationActivationPolicy;

@interface NSResponder : NSObject
@end

@interface NSView : NSResponder
@property(readonly) NSWindow* window;
@end

@interface NSWindow : NSResponder
- (void)makeKeyAndOrderFront:(id)sender;
- (void)orderFrontRegardless;
@end

@interface NSApplication : NSResponder
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)activate __attribute__((availability(macos, introduced = 14.0)));
- (void)activateIgnoringOtherApps:(BOOL)ignoreOtherApps;
@end

extern NSApplication* NSApp;

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
@property(readonly, strong) NSNotificationCenter* notificationCenter;
@end

extern NSNotificationName const NSWorkspaceDidWakeNotification;
