// Replacing config.json in one rename, and clearing what killed writers left beside it.
// Both run under the writers' lock (config/writer_lock.h).
#pragma once

#include <filesystem>
#include <optional>

#include "config/config.h"

namespace vantorel {

// Writes `dictionary` to a fresh owner-only temporary file beside `file`, syncs it, and
// renames it over `file`, with terminating signals held back on this thread meanwhile; then
// syncs the directory. With `keepOld`, the old file's bytes are kept aside first (KeptAside)
// and the kept name is returned. Throws std::system_error naming the failed step (the old
// file is then untouched), or when the text would be larger than kMaxConfigBytes.
std::optional<std::filesystem::path> replaceFile(const ConfigDictionary& dictionary,
                                                 const std::filesystem::path& file,
                                                 bool keepOld = false);

// Removes the temporary files that writers killed before their rename left beside `file`.
// Best effort: never throws.
void removeStaleTemporaries(const std::filesystem::path& file);

}  // namespace vantorel
