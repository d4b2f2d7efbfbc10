// The user's time zone, resolved once: the name that the upload carries and the rules that
// cut its days.
#pragma once

#include <absl/time/time.h>

#include <optional>
#include <string>
#include <variant>

#include "zone/offset_table.h"
#include "zone/time_zone.h"

namespace vantorel {

// How a zone's local time runs: a zone file read by the zone library, or the offsets of a
// zone that no file describes (a POSIX rule, or ICU's zone on a system without zone files).
using ZoneRules = std::variant<absl::TimeZone, OffsetTable>;

struct Zone {
  std::string name;  // as timezoneIdFor gives it: the upload's `timezone`
  ZoneRules rules;
};

// The zone that the TZ value `tz` selects (nullopt: TZ unset): its name from timezoneIdFor,
// its rules those of that name (zoneNamed). The only place where a TZ value becomes a zone.
Zone resolveZone(const std::optional<std::string>& tz, const ZoneFiles& files);

// The system's zone now: resolveZone(TZ, systemZoneFiles()). The name is found afresh on every
// call; a zone file's rules are loaded once per process by the zone library, which keeps them
// by path, so a tray app that runs across a tzdata update keeps the rules it loaded first
// until it restarts (a changed TZ or /etc/localtime is seen at once).
Zone currentZone();

// The zone of the identifier `name` as timezoneIdFor gives one: a zone name such as
// "Europe/Berlin", read from its zone file in `files`; or a POSIX TZ rule (see
// posix_zone.h). Where the system has no zone files, ICU's zone of that name. Anything else
// is UTC. For a zone whose name is known already (a fixed zone of a tool or a test).
Zone zoneNamed(const std::string& name, const ZoneFiles& files = systemZoneFiles());

}  // namespace vantorel
