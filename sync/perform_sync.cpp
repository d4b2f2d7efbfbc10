// The sync run: the token and endpoint checks, the upload, and the lastSync record.
#include "sync/perform_sync.h"

#include <ctime>

#include "base/json.h"
#include "base/sync_error.h"
#include "config/build_info.h"
#include "config/config.h"
#include "config/environment.h"
#include "config/settings.h"
#include "config/token_words.h"
#include "sync/endpoint.h"
#include "sync/http_client.h"
#include "sync/ingest_answer.h"

namespace vantorel {
namespace {

HttpRequest uploadRequest(const Endpoint& endpoint, const std::string& token, std::string body) {
  HttpRequest request;
  request.url = endpoint.url;
  request.host = endpoint.host;
  request.bypassProxy = endpoint.loopback;
  request.body = std::move(body);
  request.headers = {"Authorization: Bearer " + token, "Content-Type: application/json",
                     "Expect:", std::string("User-Agent: vantorel-helper/") + build::kAppVersion};
  return request;
}

// How long the lastSync write waits for another writer (a token save) before it skips.
constexpr std::chrono::seconds kLastSyncLockWait{3};

// Records the run in lastSync, exclusive against a token save, so that a token saved while
// the upload was in flight survives. A failed or skipped write does not make the run fail:
// the service has the data. It is reported beside the counts, since the configuration then
// tells of an older run (or none), and the user would be told the opposite of what happened.
std::optional<RecordError> recordLastSync(const std::filesystem::path& configFile,
                                          const SyncResult& counts) {
  const std::int64_t at = std::time(nullptr);
  try {
    if (writeLastSync(configFile, at, counts.daily, counts.sleep, counts.workouts,
                      kLastSyncLockWait)) {
      return std::nullopt;
    }
    return RecordError{at, configFile.string() + " was gone or unreadable when the sync ended."};
  } catch (const std::exception& error) {
    return RecordError{at, describeError(error)};
  }
}

// Keeps the note of an unrecorded success, or takes away an older one of this configuration
// once a success is recorded. Best effort: the note only tells --status what the
// configuration could not.
void noteUnrecorded(const SyncSettings& settings, const SyncResult& counts) {
  if (settings.unrecordedNote.empty()) return;
  if (!counts.recordError) {
    removeUnrecordedSync(settings.unrecordedNote, settings.configFile);
    return;
  }
  try {
    writeUnrecordedSync(settings.unrecordedNote, settings.configFile, counts.recordError->at,
                        counts.daily, counts.sleep, counts.workouts, counts.recordError->reason);
  } catch (const std::exception&) {
  }
}

}  // namespace

SyncSettings SyncSettings::current(const std::string& home, const std::string& defaultApiUrl,
                                   const std::string& defaultDbPath) {
  SyncSettings settings;
  settings.configFile = configFileURL(home);
  settings.defaultApiUrl = defaultApiUrl;
  settings.storeOptions = [defaultDbPath] { return LocalStoreOptions::current(defaultDbPath); };
  applyTrustEnvironment(settings.http, environmentValue);
  return settings;
}

SyncResult performSync(const SyncSettings& settings) {
  const ConfigSnapshot stored = ConfigSnapshot::read(settings.configFile, settings.defaultApiUrl);
  if (const auto fault = tokenFault(stored.token)) {
    throw SyncError(tokenFaultText(*fault, TokenFaultPlace::kSync), FailureClass::kNoToken);
  }
  const std::string& token = stored.token;
  const Endpoint endpoint = checkEndpoint(stored.ingestUrl());

  const LocalStore store(settings.storeOptions());
  std::string body = dumpCompact(store.payload());
  // The HTTP client's refusal of an endpoint it cannot contact as written; nothing is sent.
  if (endpoint.unusable) throw SyncError(*endpoint.unusable, FailureClass::kConfiguration);

  const HttpAnswer answer = post(uploadRequest(endpoint, token, std::move(body)), settings.http);
  SyncResult counts = acceptedCounts(answer, token, endpoint.host);
  counts.recordError = recordLastSync(settings.configFile, counts);
  noteUnrecorded(settings, counts);
  return counts;
}

}  // namespace vantorel
