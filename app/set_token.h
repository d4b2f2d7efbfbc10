// --set-token: pairing from the command line, for machines without a tray.
#pragma once

#include <filesystem>
#include <string>

#include "app/console.h"

namespace vantorel {

// Reads the sync token from the first line of `inputFd` (prompting on the console's error
// stream, with the input hidden, when it is a terminal), trims leading and trailing white
// space and line breaks, and stores it with its pairing details in `configFile` as the
// tray's token dialog does. Writes "Token saved." to the console's output and returns 0 (1
// when that line could not be written: Console::finish; the token stays saved).
// Refuses an empty token, one with control characters or invalid UTF-8, and a first line
// longer than 4096 bytes (read no further than that), and reports a
// failed read or write, with "Could not save the token: " and the reason on the console's
// error stream, returning 1. Starts no sync. The token itself is never written out.
int runSetToken(const std::filesystem::path& configFile, const std::string& defaultApiUrl,
                int inputFd, const Console& console);

}  // namespace vantorel
