// One-shot mode's output and exit status.
#include "app/one_shot.h"

#include <string>

namespace vantorel {

int runOneShot(const SyncSettings& settings, const Console& console) {
  SyncResult result;
  try {
    result = performSync(settings);
  } catch (const std::exception& error) {
    return printSyncFailure(console, error);
  }
  // The sync is done and lastSync recorded; a line that cannot be written still fails the
  // run, so that a caller never takes lost output for success.
  console.success("Synced: daily " + std::to_string(result.daily) + ", sleep " +
                  std::to_string(result.sleep) + ", workouts " + std::to_string(result.workouts));
  return console.finish(0);
}

}  // namespace vantorel
