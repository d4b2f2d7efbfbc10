// --print-payload: the document of a sync, shown instead of sent.
#include "app/print_payload.h"

#include <ostream>

#include "base/json.h"

namespace vantorel {

int runPrintPayload(const LocalStoreOptions& options, const Console& console) {
  try {
    const LocalStore store(options);
    // The document is data, not a log line: it never carries a priority prefix.
    console.out << dumpPretty(store.payload()) << "\n";
    return console.finish(0);
  } catch (const std::exception& error) {
    return printSyncFailure(console, error);
  }
}

}  // namespace vantorel
