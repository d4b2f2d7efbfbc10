// One-shot mode's output and exit status.
#include "app/one_shot.h"

#include <string>

namespace vantorel {

int runOneShot(const SyncSettings& settings, const Console& console) {
  try {
    const SyncResult result = performSync(settings);
    console.success("Synced: daily " + std::to_string(result.daily) + ", sleep " +
                    std::to_string(result.sleep) + ", workouts " + std::to_string(result.workouts));
    return 0;
  } catch (const std::exception& error) {
    return printSyncFailure(console, error);
  }
}

}  // namespace vantorel
