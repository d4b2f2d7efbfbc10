// macOS: NSApplication's accessory activation policy and activation for the tray app, the
// menu bar that draws the status item's menu, and alerts whose Return picks the first button.
#import <AppKit/AppKit.h>

#include <QGuiApplication>
#include <QWidget>

#include "menubar/qt/accessory.h"

namespace vantorel {

void makeAccessoryApplication() {
  [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
}

void bringToFront(QWidget& window) {
  if (@available(macOS 14.0, *)) {
    [NSApp activate];
  } else {
    [NSApp activateIgnoringOtherApps:YES];
  }
  // Under Cocoa a top-level widget's window id is its NSView; other platform plugins (the
  // tests' offscreen one) have no NSWindow to order.
  if (QGuiApplication::platformName() == QLatin1String("cocoa")) {
    NSView* view = reinterpret_cast<NSView*>(window.window()->winId());
    [view.window makeKeyAndOrderFront:nil];
  }
  window.raise();
  window.activateWindow();
}

bool systemDrawsTrayMenu() { return true; }
bool usesTemplateTrayIcon() { return true; }
bool returnPicksDefaultButton() { return true; }

}  // namespace vantorel
