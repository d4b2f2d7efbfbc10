// The program-wide defaults, fixed once at start.
#pragma once

#include <string>

namespace vantorel {

struct ProgramDefaults {
  std::string appVersion;     // "0.1.0"
  std::string defaultApiUrl;  // the service's web origin, no trailing "/"
  std::string defaultDbPath;  // absolute: the recorder's database in its container
};

// The defaults for a user whose home directory is `home`.
ProgramDefaults programDefaults(const std::string& home);

}  // namespace vantorel
