// macOS: NSApplication's accessory activation policy and activation for the tray app, the
// menu bar that draws the status item's menu, and alerts whose Return picks the first button.
#import <AppKit/AppKit.h>

#include <QGuiApplication>
#include <QWidget>

#include "tray/qt/accessory.h"
#include "tray/qt/desktop_notification_mac.h"

namespace vantorel {

void makeAccessoryApplication() {
  [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
  // At launch, where a menu-bar app is expected to ask, rather than in the middle of a
  // failure later.
  prepareDesktopNotifications();
}

void bringToFront(QWidget& window) {
  // From macOS 14 activation is a request that the active app may decline (cooperative
  // activation), and activateIgnoringOtherApps: no longer overrides it. The window is
  // therefore also ordered to the front regardless of activation, which puts it above the
  // other apps' windows even while the request waits or is declined; before macOS 14 the
  // forced activation does both.
  if (@available(macOS 14.0, *)) {
    [NSApp activate];
  } else {
    [NSApp activateIgnoringOtherApps:YES];
  }
  // Under Cocoa a top-level widget's window id is its NSView; other platform plugins (the
  // tests' offscreen one) have no NSWindow to order.
  if (QGuiApplication::platformName() == QLatin1String("cocoa")) {
    NSView* view = (__bridge NSView*)reinterpret_cast<void*>(window.window()->winId());
    [view.window orderFrontRegardless];
    [view.window makeKeyAndOrderFront:nil];
  }
  window.raise();
  window.activateWindow();
}

bool systemDrawsTrayMenu() { return true; }
bool usesTemplateTrayIcon() { return true; }
bool returnPicksDefaultButton() { return true; }

}  // namespace vantorel
