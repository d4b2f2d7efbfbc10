// The zone's local days, from its zone file or its table of offsets.
#include "zone/day_calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantorel {
namespace {

constexpr std::int64_t kDay = 86400;
// Instants are clamped to about 35,000 years either side of 1970, far beyond any record
// and well within what the civil-time arithmetic holds.
constexpr double kMaxSeconds = static_cast<double>(std::int64_t{1} << 40);

const absl::CivilDay kEpochDay(1970, 1, 1);

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

std::string civilText(std::int64_t localDay) {
  const absl::CivilDay day = kEpochDay + localDay;
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(day.year()),
                day.month(), day.day());
  return text;
}

}  // namespace

DayCalendar::DayCalendar(const Zone& zone) : zone_(zone.rules) {}

std::int64_t DayCalendar::localDay(std::int64_t epochSeconds) const {
  if (const auto* zone = std::get_if<absl::TimeZone>(&zone_)) {
    return absl::ToCivilDay(absl::FromUnixSeconds(epochSeconds), *zone) - kEpochDay;
  }
  const auto& table = std::get<OffsetTable>(zone_);
  return floorDiv(epochSeconds + offsetAt(table, epochSeconds), kDay);
}

std::optional<std::int64_t> DayCalendar::startOfDay(std::int64_t localDay) const {
  if (const auto* zone = std::get_if<absl::TimeZone>(&zone_)) {
    const absl::TimeZone::TimeInfo midnight = zone->At(absl::CivilSecond(kEpochDay + localDay));
    // A skipped midnight: the day starts where the clock jumps over it. A repeated one: at
    // its first occurrence.
    return absl::ToUnixSeconds(midnight.kind == absl::TimeZone::TimeInfo::SKIPPED ? midnight.trans
                                                                                  : midnight.pre);
  }
  return firstInstantOfDay(std::get<OffsetTable>(zone_), localDay * kDay);
}

std::string DayCalendar::dayText(double epochSeconds) const {
  const double clamped = std::isnan(epochSeconds)
                             ? 0.0
                             : std::clamp(std::floor(epochSeconds), -kMaxSeconds, kMaxSeconds);
  return civilText(localDay(static_cast<std::int64_t>(clamped)));
}

std::vector<WindowDay> DayCalendar::window(double nowSeconds) const {
  std::vector<WindowDay> result;
  if (!std::isfinite(nowSeconds) || std::fabs(nowSeconds) > kMaxSeconds) return result;
  const std::int64_t today = localDay(static_cast<std::int64_t>(std::floor(nowSeconds)));
  for (std::int64_t day = today - (kWindowDays - 1); day <= today; ++day) {
    const std::optional<std::int64_t> start = startOfDay(day), end = startOfDay(day + 1);
    if (!start || !end || *end <= *start) continue;
    result.push_back({civilText(day), *start, *end});
  }
  return result;
}

}  // namespace vantorel
