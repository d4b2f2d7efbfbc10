// Stand-in: the AppKit classes, methods and constants the helper uses, as Apple documents
// them, on a minimal root class (Objective-C++ only).
#pragma once
#include <CoreFoundation/CoreFoundation.h>

typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil nullptr
typedef long NSInteger;

__attribute__((objc_root_class))
@interface NSObject
@end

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
@end

@interface NSApplication : NSResponder
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)activate __attribute__((availability(macos, introduced = 14.0)));
- (void)activateIgnoringOtherApps:(BOOL)ignoreOtherApps;
@end

extern NSApplication* NSApp;
