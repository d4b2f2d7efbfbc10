// Storing a pasted sync token with its pairing details.  // replaced by config/pairing.h
#pragma once

#include <filesystem>
#include <string>

namespace vantorel {

// Reads the configuration at `configFile` (an empty one when there is none), sets `token`,
// keeps `apiUrl`, `deviceName` and `pairedAt` when they hold text and otherwise fills in
// `defaultApiUrl`, "Vantorel Strap" and the current time, and writes it back whole with
// writeConfig (file 0600, directory 0700). Throws std::system_error when the write fails.
void storePairedToken(const std::filesystem::path& configFile, const std::string& token,
                      const std::string& defaultApiUrl);

}  // namespace vantorel
