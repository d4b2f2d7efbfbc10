// One-shot mode: one sync, one line of output, an exit status.
#pragma once

#include "app/console.h"
#include "sync/perform_sync.h"

namespace vantorel {

// True when an element of argv is exactly "--sync-once" (argv[0] included).
bool hasArgument(int argc, const char* const* argv, const char* argument);

// Runs one sync. Success writes "Synced: daily D, sleep S, workouts W" to the console's
// output and returns 0; failure writes "Sync failed: " and the description to its error
// stream and returns 1.
int runOneShot(const SyncSettings& settings, const Console& console);

}  // namespace vantorel
