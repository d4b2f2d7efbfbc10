// One-shot mode's output and exit status.
#include "app/one_shot.h"

#include <cstring>
#include <ostream>

#include "sync/sync_error.h"

namespace vantorel {

bool hasArgument(int argc, const char* const* argv, const char* argument) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], argument) == 0) return true;
  }
  return false;
}

int runOneShot(const SyncSettings& settings, std::ostream& out, std::ostream& err) {
  try {
    const SyncResult result = performSync(settings);
    out << "Synced: daily " << result.daily << ", sleep " << result.sleep << ", workouts "
        << result.workouts << "\n"
        << std::flush;
    return 0;
  } catch (const std::exception& error) {
    err << "Sync failed: " << describeError(error) << "\n" << std::flush;
    return 1;
  }
}

}  // namespace vantorel
