// Time zones written as POSIX TZ rules ("CET-1CEST,M3.5.0,M10.5.0/3"), as the C library reads them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "zone/offset_table.h"

namespace vantorel {

// The offsets that the rule text `rule` describes; nullopt when `rule` is not a whole POSIX
// TZ rule: std offset [dst [offset] [,start[/time],end[/time]]], names of three or more
// letters or <quoted>, offsets west of Greenwich as [+-]hh[:mm[:ss]], dates as Jn, n or
// Mm.w.d. The reading follows the GNU C library: offset fields above 24 hours or 59 minutes
// or seconds are clamped, DST is one hour ahead when its offset is missing, a change without
// a time comes at 02:00, and daylight time is decided within each UTC year from that year's
// two changes. Without dates, the changes of the zone file `defaultRules` (the zoneinfo
// directory's posixrules) are moved as the C library moves them, or, without that file, the
// US rules (M3.2.0,M11.1.0) apply. The changes are laid out for the years 1970 to 2100; the
// last offset holds after them.
std::optional<OffsetTable> posixRuleOffsets(
    const std::string& rule, const std::optional<std::filesystem::path>& defaultRules);

// The offset in seconds east of Greenwich of a valid rule without daylight time ("JST-9" is
// 32400); nullopt for every other text.
std::optional<std::int64_t> fixedPosixOffset(const std::string& rule);

}  // namespace vantorel
