// One-shot mode: one sync, one line of output, an exit status.
#pragma once

#include "app/console.h"
#include "sync/perform_sync.h"

namespace vantorel {

// Runs one sync. Success writes "Synced: daily D, sleep S, workouts W" to the console's
// output and returns 0, or 1 when that line could not be written (Console::finish: the sync
// and its lastSync stand); a failure goes to printSyncFailure.
int runOneShot(const SyncSettings& settings, const Console& console);

}  // namespace vantorel
