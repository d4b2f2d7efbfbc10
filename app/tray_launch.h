// The program's side of the tray app: started without a one-shot flag, it runs the tray.
#pragma once

#include "sync/perform_sync.h"

namespace vantorel {

// Loads the tray module into this process and runs the tray app (runTrayApp) in it, with
// the same arguments. Only this mode loads the GUI toolkit: the one-shot modes never reach
// it. When the module is not installed or cannot be loaded, says so on standard error with
// the one-shot alternative, and returns 1; a build without the tray app does the same.
int launchTrayApp(int argc, char** argv, const SyncSettings& settings);

}  // namespace vantorel
