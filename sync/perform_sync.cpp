// The sync run: the token and endpoint checks, the upload, and the lastSync record.
#include "sync/perform_sync.h"

#include "base/iso_time.h"
#include "base/json.h"
#include "base/sync_error.h"
#include "base/text.h"
#include "config/build_info.h"
#include "config/config.h"
#include "sync/endpoint.h"
#include "sync/http_client.h"
#include "sync/ingest_answer.h"

namespace vantorel {
namespace {

std::string tokenFrom(const std::optional<ConfigDictionary>& config) {
  if (!config) return {};
  auto it = config->find("token");
  if (it == config->end() || !it->is_string()) return {};
  return it->get<std::string>();
}

HttpRequest uploadRequest(const Endpoint& endpoint, const std::string& token, std::string body) {
  HttpRequest request;
  request.url = endpoint.url;
  request.bypassProxy = endpoint.loopback;
  request.body = std::move(body);
  request.headers = {"Authorization: Bearer " + token, "Content-Type: application/json",
                     "Expect:", std::string("User-Agent: vantorel-helper/") + build::kAppVersion};
  return request;
}

// How long the lastSync write waits for another writer (a token save) before it skips.
constexpr std::chrono::seconds kLastSyncLockWait{3};

// Replaces only `lastSync` in the configuration as it is at the write, exclusive against a
// token save, so that a token saved while the upload was in flight survives. A failed or
// skipped write does not change the run's outcome.
void recordLastSync(const std::filesystem::path& configFile, const SyncResult& counts) {
  try {
    updateConfig(
        configFile,
        [&](std::optional<ConfigDictionary> config) -> std::optional<ConfigDictionary> {
          // The file vanished or broke meanwhile: nothing to attach it to.
          if (!config) return std::nullopt;
          (*config)["lastSync"] = {
              {"at", isoNow()},
              {"inserted",
               {{"daily", counts.daily}, {"sleep", counts.sleep}, {"workouts", counts.workouts}}}};
          return config;
        },
        kLastSyncLockWait);
  } catch (const std::exception&) {
  }
}

}  // namespace

SyncSettings SyncSettings::current(const std::string& home, const std::string& defaultApiUrl,
                                   const std::string& defaultDbPath) {
  SyncSettings settings;
  settings.configFile = configFileURL(home);
  settings.defaultApiUrl = defaultApiUrl;
  settings.storeOptions = [defaultDbPath] { return StoreOptions::current(defaultDbPath); };
  return settings;
}

SyncResult performSync(const SyncSettings& settings) {
  const auto config = readConfig(settings.configFile);
  const std::string token = tokenFrom(config);
  if (token.empty()) {
    throw SyncError("No sync token configured. Use Configure Sync Token\u2026 first.");
  }
  // A control character would break the header apart; it never goes on the wire.
  if (hasControlCharacters(token)) {
    throw SyncError(
        "The sync token contains control characters. Use Configure Sync Token\u2026 to paste "
        "it again.");
  }
  const Endpoint endpoint =
      checkEndpoint(apiBaseUrl(config, settings.defaultApiUrl) + "/api/ingest");

  const LocalStore store(settings.storeOptions());
  std::string body = dumpCompact(store.payload());
  // The HTTP client's refusal of an endpoint it cannot contact as written; nothing is sent.
  if (endpoint.unusable) throw SyncError(*endpoint.unusable);

  const HttpAnswer answer = post(uploadRequest(endpoint, token, std::move(body)), settings.http);
  const SyncResult counts = acceptedCounts(answer, token);
  recordLastSync(settings.configFile, counts);
  return counts;
}

}  // namespace vantorel
