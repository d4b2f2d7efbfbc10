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

// The environment variable whose value replaces the recorder database's path.
inline constexpr const char* kDbPathVariable = "VANTOREL_LOCAL_DB_PATH";
// The path, under the service's web origin, of the page that shows the user's sync token.
inline constexpr const char* kConnectPath = "/connect";

}  // namespace vantorel
