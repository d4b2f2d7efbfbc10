// Reading config.json's members into ConfigSnapshot, the token rule, and the lastSync record.
#include "config/settings.h"

#include "base/iso_time.h"
#include "base/kept_numbers.h"
#include "base/numbers.h"
#include "base/text.h"
#include "config/config.h"

namespace vantorel {
namespace {

// The text of member `key` of `object`, when it is text.
std::optional<std::string> textMember(const ConfigDictionary& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int64_t> countMember(const ConfigDictionary& counts, const char* key) {
  const auto it = counts.find(key);
  if (it == counts.end()) return std::nullopt;
  const auto number = keptNumberValue(*it);
  if (!number) return std::nullopt;
  return saturatingTruncate(*number);
}

// A sync is recorded when "lastSync" is an object whose "at" is text.
std::optional<LastSync> lastSyncFrom(const ConfigDictionary& config) {
  const auto it = config.find("lastSync");
  if (it == config.end() || !it->is_object()) return std::nullopt;
  const auto at = textMember(*it, "at");
  if (!at) return std::nullopt;
  LastSync lastSync{parseIso(*at), std::nullopt};
  const auto inserted = it->find("inserted");
  if (inserted != it->end() && inserted->is_object()) {
    lastSync.inserted =
        InsertedCounts{countMember(*inserted, "daily"), countMember(*inserted, "sleep"),
                       countMember(*inserted, "workouts")};
  }
  return lastSync;
}

}  // namespace

std::optional<TokenFault> tokenFault(std::string_view token) {
  if (token.empty()) return TokenFault::kEmpty;
  if (!isValidUtf8(token) || hasControlCharacters(token)) return TokenFault::kNotPlainText;
  if (token.size() > kMaxTokenBytes) return TokenFault::kTooLong;
  return std::nullopt;
}

EnteredToken tokenFromInput(const std::string& text) {
  // Trimming repairs invalid UTF-8 on the way; such text must reach the rule as it is.
  EnteredToken entered{isValidUtf8(text) ? trimWhitespaceAndNewlines(text) : text, {}};
  entered.fault =
      text.size() > kMaxTokenInputBytes ? TokenFault::kTooLong : tokenFault(entered.token);
  return entered;
}

std::string ConfigSnapshot::ingestUrl() const { return apiBaseUrl + kIngestPath; }

ConfigSnapshot ConfigSnapshot::read(const std::filesystem::path& configFile,
                                    const std::string& defaultApiUrl) {
  auto reading = readConfigExplained(configFile);
  const auto config = reading.dictionary.value_or(ConfigDictionary::object());
  ConfigSnapshot settings;
  settings.unreadable = std::move(reading.problem);
  settings.token = textMember(config, "token").value_or("");
  settings.apiBaseUrl = textMember(config, "apiUrl").value_or(defaultApiUrl);
  while (!settings.apiBaseUrl.empty() && settings.apiBaseUrl.back() == '/') {
    settings.apiBaseUrl.pop_back();
  }
  settings.lastSync = lastSyncFrom(config);
  return settings;
}

namespace {

ConfigDictionary lastSyncRecord(std::int64_t at, std::int64_t daily, std::int64_t sleep,
                                std::int64_t workouts) {
  return {{"at", isoFromEpoch(at)},
          {"inserted", {{"daily", daily}, {"sleep", sleep}, {"workouts", workouts}}}};
}

}  // namespace

bool writeLastSync(const std::filesystem::path& configFile, std::int64_t at, std::int64_t daily,
                   std::int64_t sleep, std::int64_t workouts, std::chrono::milliseconds lockWait) {
  return updateConfig(
      configFile,
      [&](std::optional<ConfigDictionary> config) -> std::optional<ConfigDictionary> {
        // The file vanished or broke meanwhile: nothing to attach it to.
        if (!config) return std::nullopt;
        (*config)["lastSync"] = lastSyncRecord(at, daily, sleep, workouts);
        return config;
      },
      lockWait);
}

namespace {

// The configuration's path as a note records it and compares it.
std::string notedConfig(const std::filesystem::path& configFile) {
  return configFile.lexically_normal().string();
}

// The note's document when it names `configFile`.
std::optional<ConfigDictionary> noteOf(const std::filesystem::path& note,
                                       const std::filesystem::path& configFile) {
  auto document = readConfig(note);
  if (!document || textMember(*document, "config") != notedConfig(configFile)) return std::nullopt;
  return document;
}

}  // namespace

void writeUnrecordedSync(const std::filesystem::path& note, const std::filesystem::path& configFile,
                         std::int64_t at, std::int64_t daily, std::int64_t sleep,
                         std::int64_t workouts, const std::string& reason) {
  writeConfig({{"config", notedConfig(configFile)},
               {"lastSync", lastSyncRecord(at, daily, sleep, workouts)},
               {"reason", reason}},
              note);
}

std::optional<UnrecordedSync> readUnrecordedSync(const std::filesystem::path& note,
                                                 const std::filesystem::path& configFile) {
  const auto document = noteOf(note, configFile);
  if (!document) return std::nullopt;
  auto lastSync = lastSyncFrom(*document);
  if (!lastSync) return std::nullopt;
  return UnrecordedSync{*lastSync, textMember(*document, "reason").value_or("")};
}

void removeUnrecordedSync(const std::filesystem::path& note,
                          const std::filesystem::path& configFile) {
  if (!noteOf(note, configFile)) return;
  // Under the note's writers' lock, seen again there: another configuration's sync may have
  // just written its own note, which must stay.
  try {
    updateConfig(
        note,
        [&](const std::optional<ConfigDictionary>& current) -> std::optional<ConfigDictionary> {
          if (current && textMember(*current, "config") == notedConfig(configFile)) {
            std::error_code ignored;
            std::filesystem::remove(note, ignored);
          }
          return std::nullopt;
        },
        std::chrono::seconds(2));
  } catch (const std::exception&) {
  }
}

}  // namespace vantorel
