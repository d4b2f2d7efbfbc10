// --print-payload: the document of a sync, shown instead of sent.
#include "app/print_payload.h"

#include <ostream>

#include "config/json_util.h"
#include "sync/sync_error.h"

namespace vantorel {

int runPrintPayload(const StoreOptions& options, std::ostream& out, std::ostream& err) {
  try {
    const LocalStore store(options);
    out << dumpPretty(store.payload()) << "\n" << std::flush;
    return 0;
  } catch (const std::exception& error) {
    err << "Sync failed: " << describeError(error) << "\n" << std::flush;
    return 1;
  }
}

}  // namespace vantorel
