// Time zones written as POSIX TZ rules ("CET-1CEST,M3.5.0,M10.5.0/3"), as the C library reads them.
#pragma once

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace vantorel {

// The zone that the rule text `rule` describes, with `id` as its ICU id; nullptr when `rule`
// is not a whole POSIX TZ rule: std offset [dst [offset] [,start[/time],end[/time]]], names of
// three or more letters or <quoted>, offsets west of Greenwich as [+-]hh[:mm[:ss]], dates as
// Jn, n or Mm.w.d. The reading follows the GNU C library: offset fields above 24 hours or 59
// minutes or seconds are clamped, DST is one hour ahead when its offset is missing, the
// rules default to the US ones (M3.2.0,M11.1.0) when missing, a change without a time comes
// at 02:00, and daylight time is decided within each UTC year from that year's two changes.
// The changes are laid out for the years 1970 to 2100; the last state holds after them.
std::unique_ptr<icu::TimeZone> createPosixZone(const std::string& rule, const std::string& id);

// The offset in seconds east of Greenwich of a valid rule without daylight time ("JST-9" is
// 32400); nullopt for every other text.
std::optional<std::int64_t> fixedPosixOffset(const std::string& rule);

}  // namespace vantorel
