// One-shot mode's output and exit status.
#include "app/one_shot.h"

#include <cstring>
#include <string>

#include "sync/sync_error.h"

namespace vantorel {

bool hasArgument(int argc, const char* const* argv, const char* argument) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], argument) == 0) return true;
  }
  return false;
}

int runOneShot(const SyncSettings& settings, const Console& console) {
  try {
    const SyncResult result = performSync(settings);
    console.success("Synced: daily " + std::to_string(result.daily) + ", sleep " +
                    std::to_string(result.sleep) + ", workouts " + std::to_string(result.workouts));
    return 0;
  } catch (const std::exception& error) {
    console.failure("Sync failed: " + describeError(error));
    return 1;
  }
}

}  // namespace vantorel
