// The sync run: checks, upload, answer handling and the lastSync record.
#include "sync/perform_sync.h"

#include "config/build_info.h"
#include "config/config.h"
#include "config/json_util.h"
#include "config/time_text.h"
#include "config/unicode.h"
#include "sync/endpoint.h"
#include "sync/sync_error.h"

namespace vantorel {
namespace {

constexpr std::size_t kMessageCharacters = 160;

std::string tokenFrom(const std::optional<ConfigDictionary>& config) {
  if (!config) return {};
  auto it = config->find("token");
  if (it == config->end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// A body cut at the size cap may end inside a UTF-8 sequence; drop that partial tail.
std::string bodyText(const std::optional<std::string>& body, bool truncated) {
  if (!body) return {};
  std::string text = *body;
  for (int dropped = 0; truncated && dropped < 3 && !isValidUtf8(text); ++dropped) {
    text.pop_back();
  }
  return isValidUtf8(text) ? text : std::string();
}

// The shortest token that is taken out of a server's or libcurl's text. A sync token is a
// long random string, and 16 random characters (64 bits even in hex) do not turn up in
// unrelated text by chance. A shorter token ("t", "test", a space) is no secret worth the
// name, and ordinary text holds it by accident: replacing it would garble the message.
constexpr std::size_t kShortestRedactedToken = 16;

// The token as an echo shows it: servers drop the white space around a header value.
std::string_view echoedForm(std::string_view token) {
  const auto first = token.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return token.substr(first, token.find_last_not_of(" \t") - first + 1);
}

// `text` that a server or proxy may have echoed the request into (error pages often do),
// with every copy of the token replaced, so that the token never reaches the screen.
std::string withoutToken(std::string text, std::string_view token) {
  static const std::string kPlaceholder = "[sync token]";
  const std::string_view echo = echoedForm(token);
  if (echo.size() < kShortestRedactedToken) return text;
  for (std::size_t at = text.find(echo); at != std::string::npos;
       at = text.find(echo, at + kPlaceholder.size())) {
    text.replace(at, echo.size(), kPlaceholder);
  }
  return text;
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

SyncResult countsFromAnswer(const std::optional<std::string>& body, bool truncated) {
  SyncResult result;
  if (!body || truncated) return result;
  auto answer = parseJson(*body);
  if (!answer || !answer->is_object()) return result;
  auto inserted = answer->find("inserted");
  if (inserted == answer->end() || !inserted->is_object()) return result;
  auto count = [&](const char* key) -> std::int64_t {
    auto it = inserted->find(key);
    if (it == inserted->end()) return 0;
    return saturatingInteger(*it).value_or(0);
  };
  return {count("daily"), count("sleep"), count("workouts")};
}

std::string statusMessage(std::int64_t status, const std::optional<std::string>& body,
                          bool truncated) {
  if (status == 429) return "Rate limited \u2014 try again in a moment.";
  // Control characters are replaced first, so that the cut counts what is shown: a CR LF
  // pair is one character as received but two once replaced.
  const std::string excerpt =
      firstGraphemes(replaceControlCharacters(bodyText(body, truncated)), kMessageCharacters);
  return "Server returned HTTP " + std::to_string(status) + ". " + excerpt;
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
  const std::string body = dumpCompact(store.payload());
  // The HTTP client's refusal of an endpoint it cannot contact as written; nothing is sent.
  if (endpoint.unusable) throw SyncError(*endpoint.unusable);

  HttpRequest request;
  request.url = endpoint.url;
  request.bypassProxy = endpoint.loopback;
  request.body = body;
  request.headers = {"Authorization: Bearer " + token, "Content-Type: application/json",
                     "Expect:", std::string("User-Agent: vantorel-helper/") + build::kAppVersion};

  auto record = std::make_shared<CompletionRecord>();
  CompletionRecord::Snapshot answer;
  {
    HttpTransfer transfer(request, settings.http, record);
    record->done.waitUntil(std::chrono::steady_clock::now() + settings.http.waitLimit);
    answer = record->snapshot();
  }  // the transfer is stopped here if it is still running

  if (answer.transportError) {
    // The client's own time-out text quotes nobody; libcurl's descriptions can quote a peer.
    const std::string& error = *answer.transportError;
    throw SyncError(error == kTimedOutError ? error : withoutToken(error, token));
  }
  if (answer.status < 200 || answer.status > 299) {
    // Only the body can hold an echo: the texts around it are our own.
    if (answer.body) answer.body = withoutToken(*answer.body, token);
    throw SyncError(statusMessage(answer.status, answer.body, answer.bodyTruncated));
  }
  const SyncResult counts = countsFromAnswer(answer.body, answer.bodyTruncated);
  recordLastSync(settings.configFile, counts);
  return counts;
}

}  // namespace vantorel
