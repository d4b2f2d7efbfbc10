// macOS: launching the app again activates the running one through LaunchServices, so no
// channel of its own is needed.
#include "menubar/qt/instance_activation.h"

namespace vantorel {

struct InstanceActivation::Channel {};

InstanceActivation::InstanceActivation(std::function<void()>)
    : channel_(std::make_unique<Channel>()) {}

InstanceActivation::~InstanceActivation() = default;

bool activateRunningInstance(std::chrono::milliseconds) { return false; }

}  // namespace vantorel
