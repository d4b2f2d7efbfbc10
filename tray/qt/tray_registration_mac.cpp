// macOS: the menu bar shows the status item for as long as the app runs.
#include "tray/qt/tray_registration.h"

namespace vantorel {

struct TrayRegistration::Follower {};

TrayRegistration::TrayRegistration() = default;
TrayRegistration::~TrayRegistration() = default;

bool TrayRegistration::iconShown() const { return true; }

// The menu bar reads the item's accessibility description from the item itself.
void TrayRegistration::setAccessibleDescription(const QString&) {}

}  // namespace vantorel
