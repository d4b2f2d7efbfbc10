// Where the app's icon is and how to run one sync, in the words of this platform's desktop.
#pragma once

#include <string>

namespace vantorel {

// Where the running app's icon is, after "in": "the menu bar" on macOS.
const char* iconPlace();

// The command line that runs one sync from a terminal, ready to paste.
std::string oneShotCommand();

}  // namespace vantorel
