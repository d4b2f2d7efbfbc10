// One-shot mode: one sync, one line of output, an exit status.
#pragma once

#include <string>

#include "app/console.h"
#include "sync/perform_sync.h"

namespace vantorel {

// The line of a run that succeeded, as scripts read it. Inline: the tray module, linked on
// its own, prints it too.
inline std::string syncedLine(const SyncResult& result) {
  return "Synced: daily " + std::to_string(result.daily) + ", sleep " +
         std::to_string(result.sleep) + ", workouts " + std::to_string(result.workouts);
}

// Runs one sync. Success writes "Synced: daily D, sleep S, workouts W" to the console's
// output and returns 0, or 1 when that line could not be written (Console::finish: the sync
// and its lastSync stand); a failure goes to printSyncFailure.
int runOneShot(const SyncSettings& settings, const Console& console);

}  // namespace vantorel
