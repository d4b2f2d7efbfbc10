// macOS: the menu bar is the tray, and it is there whenever a window server session is.
#include "tray/qt/tray_wait.h"

namespace vantorel {

TrayPresence trayPresence() { return TrayPresence::kShown; }

}  // namespace vantorel
