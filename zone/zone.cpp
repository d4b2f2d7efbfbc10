// A zone's rules chosen from its name: zone files through Abseil's CCTZ, other zones through
// offset tables.
#include "zone/zone.h"

#include <filesystem>

#include "config/environment.h"
#include "zone/icu_zone.h"
#include "zone/posix_zone.h"

namespace vantorel {
namespace {

ZoneRules rulesNamed(const std::string& name, const ZoneFiles& files) {
  if (!hasZoneFiles(files)) {
    if (auto table = icuZoneOffsets(name)) return *table;
    if (auto table = posixRuleOffsets(name, std::nullopt)) return *table;
    return absl::UTCTimeZone();
  }
  std::error_code error;
  if (const auto file = zoneinfoFile(name, files);
      file && std::filesystem::is_regular_file(*file, error)) {
    absl::TimeZone zone;
    if (absl::LoadTimeZone(file->string(), &zone)) return zone;
  }
  if (auto table = posixRuleOffsets(name, zoneinfoFile("posixrules", files))) return *table;
  return absl::UTCTimeZone();
}

}  // namespace

Zone resolveZone(const std::optional<std::string>& tz, const ZoneFiles& files) {
  return zoneNamed(timezoneIdFor(tz, files), files);
}

Zone currentZone() { return resolveZone(environmentValue(kZoneVariable), systemZoneFiles()); }

Zone zoneNamed(const std::string& name, const ZoneFiles& files) {
  return {name, rulesNamed(name, files)};
}

}  // namespace vantorel
