// macOS only: NSApplication's accessory activation policy for the tray (menu-bar) app.
#import <AppKit/AppKit.h>

#include "menubar/qt/accessory_mac.h"

namespace vantorel {

void makeAccessoryApplication() {
  [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
}

}  // namespace vantorel
