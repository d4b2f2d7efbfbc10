// --print-payload: the document of a sync, shown instead of sent.
#include "app/print_payload.h"

#include <ostream>

#include "config/json_util.h"
#include "sync/sync_error.h"

namespace vantorel {

int runPrintPayload(const StoreOptions& options, const Console& console) {
  try {
    const LocalStore store(options);
    // The document is data, not a log line: it never carries a priority prefix.
    console.out << dumpPretty(store.payload()) << "\n" << std::flush;
    return 0;
  } catch (const std::exception& error) {
    console.failure("Sync failed: " + describeError(error));
    return 1;
  }
}

}  // namespace vantorel
