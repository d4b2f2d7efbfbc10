// The privacy preview: prints the upload document a sync would send now, without sending it.
#pragma once

#include <iosfwd>

#include "app/console.h"
#include "store/local_store.h"

namespace vantorel {

// Builds the upload document from the store described by `options` and writes it to `out`
// pretty-printed (keys sorted) with a final newline; returns 0, or 1 when it could not be
// written in full (Console::finish). Needs no token and no network. A failure goes to
// printSyncFailure.
int runPrintPayload(const LocalStoreOptions& options, const Console& console);

}  // namespace vantorel
