// --status: the configuration, the database and the tray app as a sync would find them.
#include "app/status_report.h"

#include <sys/stat.h>

#include <ostream>

#include "base/iso_time.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/sync_error.h"
#include "base/text.h"
#include "config/config.h"
#include "menubar/instance_lock.h"
#include "menubar/relative_time.h"
#include "store/local_store.h"
#include "sync/endpoint.h"

namespace vantorel {
namespace {

// The member `key` of `object` when it is an object of its own.
const nlohmann::json* objectMember(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? &*it : nullptr;
}

// The token line, and whether a sync could send that token.
bool reportToken(const std::optional<ConfigDictionary>& config, std::ostream& out) {
  const auto it = config ? config->find("token") : ConfigDictionary::const_iterator{};
  if (!config || it == config->end() || !it->is_string() || it->get<std::string>().empty()) {
    out << "Token: not configured (store one with vantorel-helper --set-token)\n";
    return false;
  }
  if (hasControlCharacters(it->get<std::string>())) {
    out << "Token: configured, but it contains control characters (store it again with "
           "vantorel-helper --set-token)\n";
    return false;
  }
  out << "Token: configured\n";
  return true;
}

bool reportApiUrl(const std::optional<ConfigDictionary>& config, const std::string& defaultApiUrl,
                  std::ostream& out) {
  const std::string base = apiBaseUrl(config, defaultApiUrl);
  out << "API URL: " << base;
  std::string refusal;
  try {
    // A sync refuses an endpoint that passed the check but cannot be contacted as written too.
    refusal = checkEndpoint(base + "/api/ingest").unusable.value_or("");
  } catch (const std::exception& error) {
    refusal = describeError(error);
  }
  if (!refusal.empty()) {
    out << " \u2014 " << refusal << "\n";
    return false;
  }
  out << "\n";
  return true;
}

// The database line, with the very judgement and message of a sync's read.
bool reportDatabase(const StatusSources& sources, std::ostream& out) {
  const std::string& path = sources.storeOptions.dbPath;
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  std::optional<std::string> problem;
  try {
    problem = LocalStore(sources.storeOptions).readProblem();
  } catch (const std::exception& error) {
    problem = describeError(error);
  }
  out << "Database: " << path << " (" << (exists ? "exists" : "missing") << ", "
      << (sources.dbPathFromEnvironment ? "from VANTOREL_LOCAL_DB_PATH"
                                        : "the built-in path; VANTOREL_LOCAL_DB_PATH replaces it")
      << ")";
  if (problem) out << " \u2014 " << *problem;
  out << "\n";
  return !problem;
}

// "daily D, sleep S, workouts W" from the recorded counts; empty when there are none.
std::string countsText(const nlohmann::json& lastSync) {
  const nlohmann::json* inserted = objectMember(lastSync, "inserted");
  if (!inserted) return {};
  std::string text;
  for (const char* key : {"daily", "sleep", "workouts"}) {
    const auto it = inserted->find(key);
    const auto count = it == inserted->end() ? std::nullopt : jsonNumber(*it);
    text += std::string(text.empty() ? "" : ", ") + key + " " +
            (count ? std::to_string(saturatingTruncate(*count)) : "?");
  }
  return text;
}

void reportLastSync(const std::optional<ConfigDictionary>& config, std::int64_t now,
                    std::ostream& out) {
  const nlohmann::json* lastSync = config ? objectMember(*config, "lastSync") : nullptr;
  const auto at = lastSync ? lastSync->find("at") : nlohmann::json::const_iterator{};
  if (!lastSync || at == lastSync->end() || !at->is_string()) {
    out << "No sync recorded yet\n";
    return;
  }
  const auto instant = parseIso(at->get<std::string>());
  out << "Last sync: ";
  if (instant) {
    out << isoFromEpoch(*instant);
    const std::string phrase = relativeDateTimePhrase(*instant, now);
    if (!phrase.empty()) out << " (" << phrase << ")";
  } else {
    out << "recorded, at a time that cannot be read";
  }
  const std::string counts = countsText(*lastSync);
  if (!counts.empty()) out << ": " << counts;
  out << "\n";
}

}  // namespace

int runStatus(const StatusSources& sources, const Console& console) {
  std::ostream& out = console.out;
  const auto config = readConfig(sources.configFile);
  const bool tokenUsable = reportToken(config, out);
  const bool urlUsable = reportApiUrl(config, sources.defaultApiUrl, out);
  const bool dbReads = reportDatabase(sources, out);
  reportLastSync(config, sources.now, out);
  out << "Tray app: " << (instanceRunning(sources.instanceLockFile) ? "running" : "not running")
      << "\n";
  return console.finish(tokenUsable && urlUsable && dbReads ? 0 : 1);
}

}  // namespace vantorel
