// The system's time zone by name: what TZ or /etc/localtime selects, and the zone files behind it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// Where the C library finds its zones.
struct ZoneFiles {
  std::filesystem::path localtime;  // the zone in use when TZ is unset
  // The name that the system's set-up wrote beside a copied `localtime` (Debian's
  // /etc/timezone); believed only when that zone's file has the same content.
  std::filesystem::path localtimeName;
  // Directories of zone files named by their IANA names; relative TZ names are looked up in
  // the first one that exists.
  std::vector<std::filesystem::path> zoneinfoDirs;
};

// /etc/localtime, /etc/timezone, and the zoneinfo directories of Linux and macOS.
const ZoneFiles& systemZoneFiles();

// The names that the installed zone database lists: `zones` from its Zone lines (canonical
// names), `links` from its Link lines (other names of them, such as America/Godthab for
// America/Nuuk). Read from tzdata.zi in the zoneinfo directory, else from zone1970.tab and
// zone.tab (zones only); empty when there is none.
struct ZoneNames {
  std::vector<std::string> zones;
  std::vector<std::string> links;
};
ZoneNames listedZoneNames(const ZoneFiles& files);

// The zone file that the C library reads for the zone name `name` ("Europe/Berlin"): in the
// first zoneinfo directory that exists; nullopt for a name that cannot be a file under it
// (absolute, or with a ".." part) or when there is no zoneinfo directory.
std::optional<std::filesystem::path> zoneinfoFile(const std::string& name, const ZoneFiles& files);

// Whether the system has zone files at all (a zoneinfo directory exists).
bool hasZoneFiles(const ZoneFiles& files);

// The identifier of the zone that the TZ value `tz` (nullopt: TZ unset, so `files.localtime`)
// selects:
// - a zone file, given by path or by a path relative to the zoneinfo directory (".." parts
//   too, as the C library opens them), is named by its path under a zoneinfo directory,
//   following symbolic links until a name is found;
//   "posix/" and "right/" in front of a name are dropped ("right/" zones differ by leap
//   seconds only);
// - `files.localtime` when it is a copy and no link names it: the name in
//   `files.localtimeName` when that zone's file has the same content, else the first zone
//   of a Zone line (never a Link's name) whose file has the same content;
// - without any zone files, a name that ICU knows, ":" in front or not, is taken as it is;
// - otherwise the POSIX rule that the C library applies, from TZ itself or from the end of
//   the zone file; a rule without daylight time of whole hours becomes its Etc/GMT name
//   ("JST-9" is "Etc/GMT-9", "UTC0" is "UTC");
// - "UTC" where the C library falls back to UTC: an empty TZ, a missing file, one whose read
//   fails, one that is not a zone file (see readZoneFile in zone_file.h), a text that is
//   neither a file nor a rule; and for a zone too large to read (the C library reads on).
std::string timezoneIdFor(const std::optional<std::string>& tz, const ZoneFiles& files);

// The variable that names the user's zone, as the C library reads it.
inline constexpr const char* kZoneVariable = "TZ";

// The system's time zone now: timezoneIdFor(TZ, systemZoneFiles()), read afresh on every call.
std::string currentTimezoneId();

}  // namespace vantorel
