// The --login-item mode: the app's own login item, registered by the app's executable.
#pragma once

#include <optional>
#include <string>

#include "app/arguments.h"
#include "app/console.h"

namespace vantorel {

// Registers, unregisters or reports the app as a login item of the current user, and
// returns the exit status: 0 when done (also when macOS now waits for the user's approval,
// which opens the Login Items settings), 1 when the system refused, 2 without an action
// (a usage line on `err`) or where this platform has no such login item. Run before any
// GUI object exists; the outcome goes to the console.
int runLoginItem(std::optional<LoginItemAction> action, const Console& console);

// The mode's lines in --help: empty where the platform has no --login-item.
std::string loginItemHelp();

}  // namespace vantorel
