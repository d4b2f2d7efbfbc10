// performSync: one complete sync run, synchronously on the calling thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "store/local_store.h"
#include "sync/http_client.h"
#include "sync/ingest_answer.h"

namespace vantorel {

// Everything a run depends on from outside.
struct SyncSettings {
  std::filesystem::path configFile;
  std::string defaultApiUrl;
  // Called once the configuration and endpoint have passed their checks.
  std::function<LocalStoreOptions()> storeOptions;
  HttpOptions http;
  // Where a success that lastSync could not take is noted for --status (writeUnrecordedSync),
  // and removed again by a success that is recorded; a note names its configFile, and one of
  // another configuration is neither shown nor removed. Empty for no note.
  std::filesystem::path unrecordedNote;

  // The real environment: config.json under `home`, the environment's database path, and
  // the certificates that the environment names (applyTrustEnvironment).
  static SyncSettings current(const std::string& home, const std::string& defaultApiUrl,
                              const std::string& defaultDbPath);
};

// Reads the configuration, builds the upload document, posts it, and on a 2xx answer
// records `lastSync` and returns the counts (with recordError when that write failed: the
// run still succeeded). Throws SyncError with a user-facing message,
// or passes the store's SyncError through unchanged. Blocks for at most the database work
// plus HttpOptions::waitLimit. Safe to call from any thread except libcurl's own.
SyncResult performSync(const SyncSettings& settings);

}  // namespace vantorel
