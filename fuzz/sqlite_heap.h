// SQLite's heap for the fuzz targets: the C library's allocator rather than the sanitizer's.
#pragma once

namespace vantorel::fuzz {

// Gives SQLite the C library's own allocator, before SQLite is first used. Preparing the
// store's statements makes thousands of small allocations per input, and AddressSanitizer's
// bookkeeping of each (stack traces, red zones, quarantine) cost more than the work itself.
// Our code reaches SQLite's memory only through SQLite's interface, and blocks that SQLite
// leaks stay visible as statements left open (see checkDocument). Does nothing where the C
// library offers no such allocator.
void useNativeHeapForSqlite();

}  // namespace vantorel::fuzz
