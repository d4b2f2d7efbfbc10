// The texts of the informational flags --version and --help.
#pragma once

#include <string>

namespace vantorel {

// "vantorel-helper " followed by the program's version, and a newline.
std::string versionText();

// The usage summary: the modes, the options, the configuration file and the environment.
std::string helpText();

}  // namespace vantorel
