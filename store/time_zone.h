// The system's time zone by name: what TZ or /etc/localtime selects, and the zone of such a name.
#pragma once

#include <unicode/uversion.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace vantorel {

// Where the C library finds its zones.
struct ZoneFiles {
  std::filesystem::path localtime;  // the zone in use when TZ is unset
  // Directories of zone files named by their IANA names; relative TZ names are looked up in
  // the first one that exists.
  std::vector<std::filesystem::path> zoneinfoDirs;
};

// /etc/localtime, and the zoneinfo directories of Linux and macOS.
const ZoneFiles& systemZoneFiles();

// The identifier of the zone that the TZ value `tz` (nullopt: TZ unset, so `files.localtime`)
// selects:
// - a zone file, given by path or by a name relative to the zoneinfo directory, is named by
//   its path under a zoneinfo directory, following symbolic links until a name is found;
//   "posix/" and "right/" in front of a name are dropped ("right/" zones differ by leap
//   seconds only);
// - a name that ICU knows, ":" in front or not, is taken as it is;
// - otherwise the POSIX rule that the C library applies, from TZ itself or from the end of
//   the zone file; a rule without daylight time of whole hours becomes its Etc/GMT name
//   ("JST-9" is "Etc/GMT-9", "UTC0" is "UTC");
// - "UTC" where the C library falls back to UTC: an empty TZ, a missing or unreadable file,
//   a text that is neither a file nor a rule.
std::string timezoneIdFor(const std::optional<std::string>& tz, const ZoneFiles& files);

// The system's time zone now: timezoneIdFor(TZ, systemZoneFiles()), read afresh on every call.
// When TZ is unset and /etc/localtime is a copy rather than a link, ICU's host zone, which
// looks for the zone file of the same content, gives the name when ICU knows it.
std::string currentTimezoneId();

// The zone that `id` stands for: ICU's zone for a name ICU knows; the C library's reading of a
// POSIX rule (see posix_zone.h); for a zone file name that this ICU does not know yet, the
// rule at the end of that file in `files`; ICU's unknown zone, which is GMT, otherwise.
std::unique_ptr<icu::TimeZone> createZone(const std::string& id,
                                          const ZoneFiles& files = systemZoneFiles());

}  // namespace vantorel
