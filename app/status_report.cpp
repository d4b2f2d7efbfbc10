// --status: the configuration, the database and the tray app as a sync would find them.
#include "app/status_report.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "base/file_descriptor.h"
#include "base/iso_time.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/sync_error.h"
#include "base/text.h"
#include "config/config.h"
#include "menubar/relative_time.h"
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

bool reportDatabase(const StatusSources& sources, std::ostream& out) {
  struct stat info {};
  const bool exists = ::stat(sources.dbPath.c_str(), &info) == 0;
  out << "Database: " << sources.dbPath << " (" << (exists ? "exists" : "missing") << ", "
      << (sources.dbPathFromEnvironment ? "from VANTOREL_LOCAL_DB_PATH"
                                        : "the built-in path; VANTOREL_LOCAL_DB_PATH replaces it")
      << ")\n";
  return exists;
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

bool trayLockHeld(const std::filesystem::path& lockFile) {
  // Read only and without O_CREAT: a status query leaves no file behind.
  FileDescriptor fd(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return false;
  // Closing the descriptor also drops the probe's own shared lock.
  return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

int runStatus(const StatusSources& sources, const Console& console) {
  std::ostream& out = console.out;
  const auto config = readConfig(sources.configFile);
  const bool tokenUsable = reportToken(config, out);
  const bool urlUsable = reportApiUrl(config, sources.defaultApiUrl, out);
  const bool dbExists = reportDatabase(sources, out);
  reportLastSync(config, sources.now, out);
  out << "Tray app: " << (trayLockHeld(sources.instanceLockFile) ? "running" : "not running")
      << "\n";
  return console.finish(tokenUsable && urlUsable && dbExists ? 0 : 1);
}

}  // namespace vantorel
