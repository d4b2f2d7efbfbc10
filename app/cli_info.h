// The informational arguments --version and --help: their texts and their choice.
#pragma once

#include <optional>
#include <string>

#include "app/console.h"

namespace vantorel {

// "vantorel-helper " followed by the program's version, and a newline.
std::string versionText();

// The usage summary: the modes, the options, the configuration file and the environment.
std::string helpText();

// When an element of argv is exactly "--version" or "--help" (whole argument,
// case-sensitive, argv[0] included, as for --sync-once), writes its text to the console's
// output and returns exit status 0 (1 when it could not be written: Console::finish);
// --version wins when both are present. Returns nothing when
// neither is present, and writes nothing then. Callers test the other modes first.
std::optional<int> runInfoRequest(int argc, const char* const* argv, const Console& console);

}  // namespace vantorel
