// The privacy preview: prints the upload document a sync would send now, without sending it.
#pragma once

#include <iosfwd>

#include "app/console.h"
#include "store/local_store.h"

namespace vantorel {

// Builds the upload document from the store described by `options` and writes it to `out`
// pretty-printed (keys sorted) with a final newline; returns 0. Needs no token and no
// network. On failure writes "Sync failed: " and the description to the console's error
// stream and returns 1.
int runPrintPayload(const StoreOptions& options, const Console& console);

}  // namespace vantorel
