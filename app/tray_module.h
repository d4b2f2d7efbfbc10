// The tray app as a module of its own: the one entry that the program looks up in it.
#pragma once

#include "sync/perform_sync.h"

// Runs the tray app (runTrayApp) with the program's arguments and sync settings; returns
// the exit status for the process when it ends without quitting. The only symbol that the
// module exports, so nothing else of its code can bind to the program's or be bound by it.
extern "C" int vantorel_tray_main(int argc, char** argv, const vantorel::SyncSettings* settings);

namespace vantorel {

inline constexpr const char* kTrayEntryName = "vantorel_tray_main";
using TrayEntry = decltype(&vantorel_tray_main);

}  // namespace vantorel
