// The tray app as a module of its own: the entry that the program calls in it, and its stamp.
#pragma once

#include "sync/perform_sync.h"

// Runs the tray app (runTrayApp) with the program's arguments and sync settings; returns
// the exit status for the process when it ends without quitting. With the stamp below, the
// only symbols that the module exports, so nothing else of its code can bind to the
// program's or be bound by it.
extern "C" int vantorel_tray_main(int argc, char** argv, const vantorel::SyncSettings* settings);

// The build that made the module (build::kBuildStamp). The entry's arguments are C++ types
// (SyncSettings, with std::string, std::function and std::filesystem::path members), which only
// the same build lays out alike: the program compares this stamp with its own and calls the
// entry only when they are equal (launchTrayApp, app/tray_launch.cpp), so a module of another
// build is refused with a message, never called. The Debian packages pin the tray package to
// the program's very version for the same reason.
extern "C" const char* const vantorel_tray_stamp;

namespace vantorel {

inline constexpr const char* kTrayEntryName = "vantorel_tray_main";
inline constexpr const char* kTrayStampName = "vantorel_tray_stamp";
using TrayEntry = decltype(&vantorel_tray_main);

}  // namespace vantorel
