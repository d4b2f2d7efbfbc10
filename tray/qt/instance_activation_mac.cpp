// macOS: launching the app again activates the running one through LaunchServices, so no
// channel of its own is needed.
#include "tray/qt/instance_activation.h"

#include "base/desktop_words.h"

namespace vantorel {

struct InstanceActivation::Channel {};

InstanceActivation::InstanceActivation(std::function<void()>, std::function<std::string()>)
    : channel_(std::make_unique<Channel>()) {}

InstanceActivation::~InstanceActivation() = default;

std::optional<std::string> activateRunningInstance(std::chrono::milliseconds) {
  return std::string("Its icon is in ") + iconPlace() + ".";
}

}  // namespace vantorel
