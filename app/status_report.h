// --status: what a user needs to see that the set-up works, without the token.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/console.h"

namespace vantorel {

// What the report looks at. Nothing of it is created or changed.
struct StatusSources {
  std::filesystem::path configFile;
  std::string defaultApiUrl;
  std::string dbPath;                  // the database path a sync would use now
  bool dbPathFromEnvironment = false;  // VANTOREL_LOCAL_DB_PATH chose it
  std::filesystem::path instanceLockFile;
  std::int64_t now = 0;  // epoch seconds, for the relative phrase
};

// Writes one line each to the console's output: whether a usable token is configured, the API base
// URL (and why a sync would refuse it), the database path and whether something exists there, the
// last sync (its time as ISO-8601 text and as a relative phrase, and its counts) or "No sync
// recorded yet", and whether the tray app runs (its instance lock is held). Returns 1 when a sync
// would fail before it reaches the service (no usable token, a refused API URL, no database) or
// when the report could not be written (Console::finish), else 0. Reads only; never prints the
// token.
int runStatus(const StatusSources& sources, const Console& console);

// True when another process holds the tray app's lock on `lockFile`. Probes with a shared
// lock taken and dropped at once, and never creates the file.
bool trayLockHeld(const std::filesystem::path& lockFile);

}  // namespace vantorel
