// macOS: the menu bar shows the status item for as long as the app runs.
#include "menubar/qt/tray_registration.h"

namespace vantorel {

struct TrayRegistration::Follower {};

TrayRegistration::TrayRegistration() = default;
TrayRegistration::~TrayRegistration() = default;

bool TrayRegistration::iconShown() const { return true; }

}  // namespace vantorel
