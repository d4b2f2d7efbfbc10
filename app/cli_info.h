// The informational arguments --version and --help: their texts and their choice.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace vantorel {

// "vantorel-helper " followed by the program's version, and a newline.
std::string versionText();

// The usage summary: the modes, the options, the configuration file and the environment.
std::string helpText();

// When an element of argv is exactly "--version" or "--help" (whole argument,
// case-sensitive, argv[0] included, as for --sync-once), writes its text to `out` and
// returns exit status 0; --version wins when both are present. Returns nothing when
// neither is present, and writes nothing then. Callers test the other modes first.
std::optional<int> runInfoRequest(int argc, const char* const* argv, std::ostream& out);

}  // namespace vantorel
