// macOS: the workspace's did-wake notification.
#import <AppKit/AppKit.h>

#include "tray/qt/wake_watch.h"

namespace vantorel {

struct WakeWatch::Listener {
  id observer = nil;
};

WakeWatch::WakeWatch(std::function<void()> changed) : listener_(std::make_unique<Listener>()) {
  auto callback = std::make_shared<std::function<void()>>(std::move(changed));
  listener_->observer = [NSWorkspace.sharedWorkspace.notificationCenter
      addObserverForName:NSWorkspaceDidWakeNotification
                  object:nil
                   queue:NSOperationQueue.mainQueue
              usingBlock:^(NSNotification*) {
                (*callback)();
              }];
}

WakeWatch::~WakeWatch() {
  [NSWorkspace.sharedWorkspace.notificationCenter removeObserver:listener_->observer];
}

}  // namespace vantorel
