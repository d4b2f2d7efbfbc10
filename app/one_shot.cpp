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
  // The sync is done; a line that cannot be written still fails the run, so that a caller
  // never takes lost output for success. A lastSync that could not be written leaves the
  // run a success (the service has the data), but the configuration tells of an older one:
  // said on the error stream, so that the output line stays as scripts read it.
  if (result.recordError) console.warning(result.recordError->sentence());
  console.success(syncedLine(result));
  return console.finish(0);
}

}  // namespace vantorel
