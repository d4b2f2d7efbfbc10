// macOS 13 and later: the app's own login item through SMAppService's main-app service,
// registered by the app's executable itself, so that macOS attributes the login item to
// the app that it starts (Login Items lists the app, under the app's own signature).
// install-login-item in the bundle's Resources runs this mode.
#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

#include <ostream>

#include "app/login_item.h"

namespace vantorel {
namespace {

const char* const kUsage = "usage: vantorel-helper --login-item register | unregister | status";

const char* statusText(SMAppServiceStatus status) API_AVAILABLE(macos(13.0)) {
  switch (status) {
    case SMAppServiceStatusNotRegistered:
      return "off";
    case SMAppServiceStatusEnabled:
      return "on";
    case SMAppServiceStatusRequiresApproval:
      return "waiting for your approval in System Settings \u203A General \u203A Login Items";
    case SMAppServiceStatusNotFound:
      return "not found (is the app in /Applications or another folder it can stay in?)";
  }
  return "unknown";
}

int failed(const Console& console, const char* what, NSError* error) {
  console.failure(std::string("vantorel-helper: the login item's ") + what + " failed: " +
                  (error != nil ? error.localizedDescription.UTF8String : "no reason given"));
  return console.finish(1);
}

int run(LoginItemAction action, const Console& console) API_AVAILABLE(macos(13.0)) {
  SMAppService* service = SMAppService.mainAppService;
  NSError* error = nil;
  if (action == LoginItemAction::kRegister) {
    const bool registered = [service registerAndReturnError:&error];
    // A login item that the user turned off, or one that macOS holds for approval, waits
    // for the user: the pane where they switch it on is opened for them, and the call's
    // refusal is that wait, not a failure.
    if (service.status == SMAppServiceStatusRequiresApproval) {
      [SMAppService openSystemSettingsLoginItems];
    } else if (!registered) {
      return failed(console, "registration", error);
    }
  } else if (action == LoginItemAction::kUnregister) {
    // Unregistering what is not registered fails; there is nothing to undo then.
    if (service.status != SMAppServiceStatusNotRegistered &&
        ![service unregisterAndReturnError:&error]) {
      return failed(console, "removal", error);
    }
  }
  console.success(std::string("Start at login for ") + NSBundle.mainBundle.bundlePath.UTF8String +
                  ": " + statusText(service.status));
  return console.finish(0);
}

}  // namespace

int runLoginItem(std::optional<LoginItemAction> action, const Console& console) {
  if (!action) {
    console.failure(kUsage);
    return console.finish(2);
  }
  // The main-app service is the bundle's: a bare executable (a build tree's copy) has none.
  if (NSBundle.mainBundle.bundleIdentifier == nil) {
    console.failure(
        "vantorel-helper: --login-item works from the executable inside Vantorel Helper.app");
    return console.finish(1);
  }
  @autoreleasepool {
    if (@available(macOS 13.0, *)) return run(*action, console);
  }
  console.failure(
      "vantorel-helper: --login-item needs macOS 13 or later; install-login-item writes a "
      "LaunchAgent on older systems");
  return console.finish(1);
}

std::string loginItemHelp() {
  return "  --login-item register|unregister|status\n"
         "                   start the app at every login (macOS 13 and later), no longer,\n"
         "                   or say which; approval opens System Settings\n";
}

}  // namespace vantorel
