// --status: what a user needs to see that the set-up works, without the token.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/console.h"
#include "store/local_store.h"

namespace vantorel {

// What the report looks at. Nothing of it is created or changed.
struct StatusSources {
  std::filesystem::path configFile;
  std::string defaultApiUrl;
  LocalStoreOptions storeOptions;      // the database as a sync would read it now
  bool dbPathFromEnvironment = false;  // VANTOREL_LOCAL_DB_PATH chose it
  std::vector<std::filesystem::path> instanceLockFiles;
  std::int64_t now = 0;  // epoch seconds, for the relative phrase
  // The note of a sync that config.json could not take (SyncSettings::unrecordedNote); shown
  // only when it names configFile.
  std::filesystem::path unrecordedNote{};
};

// Writes one line each to the console's output: whether a usable token is configured (and
// how to store one: --set-token, or what would stop its write, configWriteObstacle), the
// API base URL (and why a sync would refuse it), the database path, whether something exists
// there and, when a sync could not read it, the sync's own message (LocalStore::readProblem,
// which reads the database as a sync does and so takes as long), the last sync (its time as
// ISO-8601 text and as a relative phrase, and its counts) or "No sync recorded yet", a later
// sync that could not be recorded (from the note, with why) and what stops new records, and
// whether the tray app runs (instanceRunning). Returns 1 when a sync would fail before it
// reaches the service (no usable token, a refused API URL, a database it cannot read) or when
// the report could not be written (Console::finish), else 0. Reads only, the database too;
// never prints the token.
int runStatus(const StatusSources& sources, const Console& console);

}  // namespace vantorel
