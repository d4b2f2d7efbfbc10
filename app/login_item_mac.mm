// The menu-bar app's login item on macOS 13 and later, through SMAppService's main-app
// service: `register`, `unregister` or `status`. It sits in the app's Contents/MacOS, so
// that the main bundle, and with it the login item, is the app itself; install-login-item
// in the bundle's Resources runs it.
#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage = "usage: vantorel-login-item register | unregister | status\n";

const char* statusText(SMAppServiceStatus status) API_AVAILABLE(macos(13.0)) {
  switch (status) {
    case SMAppServiceStatusNotRegistered:
      return "off";
    case SMAppServiceStatusEnabled:
      return "on";
    case SMAppServiceStatusRequiresApproval:
      return "waiting for your approval in System Settings > General > Login Items";
    case SMAppServiceStatusNotFound:
      return "not found (is the app in /Applications or another folder it can stay in?)";
  }
  return "unknown";
}

int failed(const char* what, NSError* error) {
  std::fprintf(stderr, "vantorel-login-item: %s failed: %s\n", what,
               error != nil ? error.localizedDescription.UTF8String : "no reason given");
  return 1;
}

int run(const char* action) API_AVAILABLE(macos(13.0)) {
  SMAppService* service = SMAppService.mainAppService;
  NSError* error = nil;
  if (std::strcmp(action, "register") == 0) {
    if (![service registerAndReturnError:&error]) return failed("register", error);
  } else if (std::strcmp(action, "unregister") == 0) {
    // Unregistering what is not registered fails; there is nothing to undo then.
    if (service.status != SMAppServiceStatusNotRegistered &&
        ![service unregisterAndReturnError:&error]) {
      return failed("unregister", error);
    }
  } else if (std::strcmp(action, "status") != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::printf("Start at login for %s: %s\n", NSBundle.mainBundle.bundlePath.UTF8String,
              statusText(service.status));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  @autoreleasepool {
    if (@available(macOS 13.0, *)) return run(argv[1]);
  }
  std::fputs("vantorel-login-item needs macOS 13 or later; install-login-item writes a "
             "LaunchAgent on older systems\n",
             stderr);
  return 1;
}
