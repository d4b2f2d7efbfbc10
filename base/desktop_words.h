// Where the app's icon is and how to run one sync, in the words of this platform's desktop.
#pragma once

#include <string>

namespace vantorel {

// Where the running app's icon is, after "in": "the menu bar" on macOS.
const char* iconPlace();

// Where the user allows the app's notifications, after "in".
const char* notificationSettingsPlace();

// The command line that runs one sync from a terminal, ready to paste: this same program,
// `program` being the name it was started by (argv[0]; empty when there was none), so that a
// copy in a build tree or another folder names itself, not one on PATH.
std::string oneShotCommand(const std::string& program);

}  // namespace vantorel
