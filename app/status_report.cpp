// --status: the configuration, the database and the tray app as a sync would find them.
#include "app/status_report.h"

#include <sys/stat.h>

#include <ostream>

#include "base/iso_time.h"
#include "base/relative_time.h"
#include "base/sync_error.h"
#include "config/config.h"
#include "config/defaults.h"
#include "config/instance_lock.h"
#include "config/settings.h"
#include "config/token_words.h"
#include "store/local_store.h"
#include "sync/endpoint.h"

namespace vantorel {
namespace {

// How to store a token: the command, unless a write could not replace the file now; advice
// that cannot work would only send the user round in circles.
std::string storeAdvice(const std::string& what, const std::string& writeObstacle) {
  if (writeObstacle.empty()) return what + " with vantorel-helper --set-token";
  return "vantorel-helper --set-token cannot " + what + " until that is fixed: " + writeObstacle;
}

// The token line, and whether a sync could send that token. `writeObstacle` is what would
// stop a write of the configuration now (configWriteObstacle), empty for none.
bool reportToken(const ConfigSnapshot& stored, const std::string& writeObstacle,
                 std::ostream& out) {
  const auto fault = tokenFault(stored.token);
  if (!fault) {
    out << "Token: configured\n";
    return true;
  }
  out << "Token: " << tokenFaultText(*fault, TokenFaultPlace::kStatus) << " ("
      << storeAdvice(tokenFaultText(*fault, TokenFaultPlace::kStatusRemedy), writeObstacle)
      << ")\n";
  return false;
}

bool reportApiUrl(const ConfigSnapshot& stored, std::ostream& out) {
  out << "API URL: " << stored.apiBaseUrl;
  std::string refusal;
  try {
    // A sync refuses an endpoint that passed the check but cannot be contacted as written too.
    refusal = checkEndpoint(stored.ingestUrl()).unusable.value_or("");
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
      << (sources.dbPathFromEnvironment
              ? std::string("from ") + kDbPathVariable
              : std::string("the built-in path; ") + kDbPathVariable + " replaces it")
      << ")";
  if (problem) out << " \u2014 " << *problem;
  out << "\n";
  return !problem;
}

// "daily D, sleep S, workouts W" from the recorded counts, "?" for one that is not a number.
std::string countsText(const InsertedCounts& inserted) {
  std::string text;
  for (const auto& [key, count] :
       {std::pair{"daily", inserted.daily}, std::pair{"sleep", inserted.sleep},
        std::pair{"workouts", inserted.workouts}}) {
    text +=
        std::string(text.empty() ? "" : ", ") + key + " " + (count ? std::to_string(*count) : "?");
  }
  return text;
}

// The time and counts of a lastSync record, as the report shows them.
void writeRecord(const LastSync& lastSync, std::int64_t now, std::ostream& out) {
  if (lastSync.at) {
    out << isoFromEpoch(*lastSync.at);
    const std::string phrase = relativeDateTimePhrase(*lastSync.at, now);
    if (!phrase.empty()) out << " (" << phrase << ")";
  } else {
    out << "recorded, at a time that cannot be read";
  }
  if (lastSync.inserted) out << ": " << countsText(*lastSync.inserted);
}

void reportLastSync(const std::optional<LastSync>& lastSync, std::int64_t now, std::ostream& out) {
  if (!lastSync) {
    out << "No sync recorded yet\n";
    return;
  }
  out << "Last sync: ";
  writeRecord(*lastSync, now, out);
  out << "\n";
}

// A sync after the recorded one that config.json could not take: the service has it all the
// same, so the report would otherwise tell of an older state than there is.
void reportUnrecorded(const std::optional<LastSync>& recorded, const StatusSources& sources,
                      std::ostream& out) {
  if (sources.unrecordedNote.empty()) return;
  const auto note = readUnrecordedSync(sources.unrecordedNote, sources.configFile);
  if (!note || !note->lastSync.at) return;
  if (recorded && recorded->at && *recorded->at >= *note->lastSync.at) return;
  out << "Last sync, not recorded: ";
  writeRecord(note->lastSync, sources.now, out);
  if (!note->reason.empty()) out << " \u2014 " << note->reason;
  out << "\n";
}

}  // namespace

int runStatus(const StatusSources& sources, const Console& console) {
  std::ostream& out = console.out;
  const ConfigSnapshot stored = ConfigSnapshot::read(sources.configFile, sources.defaultApiUrl);
  // A sync would see no token and no API URL in it: that is not an unconfigured helper.
  const bool configReads = stored.unreadable.empty();
  if (!configReads) {
    out << "Configuration: " << sources.configFile.string()
        << " cannot be read: " << stored.unreadable << "\n";
  }
  // Judged once: both the token's advice and the line about recording syncs depend on it.
  const std::string writeObstacle = configWriteObstacle(sources.configFile);
  const bool tokenUsable = reportToken(stored, writeObstacle, out);
  const bool urlUsable = reportApiUrl(stored, out);
  const bool dbReads = reportDatabase(sources, out);
  reportLastSync(stored.lastSync, sources.now, out);
  reportUnrecorded(stored.lastSync, sources, out);
  // A sync would succeed all the same, but leave this line as it is: say so, and why.
  std::error_code missing;
  if (configReads && !writeObstacle.empty() &&
      std::filesystem::exists(sources.configFile, missing)) {
    out << "New syncs cannot be recorded: " << writeObstacle << "\n";
  }
  out << "Tray app: " << (instanceRunning(sources.instanceLockFiles) ? "running" : "not running")
      << "\n";
  return console.finish(configReads && tokenUsable && urlUsable && dbReads ? 0 : 1);
}

}  // namespace vantorel
