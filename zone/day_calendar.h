// Calendar days in the user's time zone: the day text of an instant and the reporting window.
#pragma once

#include <absl/time/time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zone/zone.h"

namespace vantorel {

// One calendar day of the reporting window, as whole epoch seconds; `end` is exclusive.
struct WindowDay {
  std::string day;  // yyyy-MM-dd in the store's time zone
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const WindowDay&) const = default;
};

// Number of days in the reporting window, today included.
inline constexpr int kWindowDays = 14;

// The days of one time zone, as the C library's local time cuts them. Safe for concurrent
// reads once constructed.
class DayCalendar {
 public:
  // The days of `zone` as resolved (resolveZone, zoneNamed in zone/zone.h): the calendar
  // takes its rules and reads no zone file of its own.
  explicit DayCalendar(const Zone& zone);

  // The local calendar day of the instant `epochSeconds`, as "yyyy-MM-dd".
  std::string dayText(double epochSeconds) const;

  // The 14 days from 13 days before the day of `nowSeconds` up to that day, oldest first.
  // Each day starts at its first instant: DST days last 23 or 25 hours, and a day whose
  // midnight is skipped starts at the change that skips it. A day the zone skips whole is
  // left out.
  std::vector<WindowDay> window(double nowSeconds) const;

 private:
  // Local days are counted from 1970-01-01.
  std::int64_t localDay(std::int64_t epochSeconds) const;
  std::optional<std::int64_t> startOfDay(std::int64_t localDay) const;

  ZoneRules zone_;
};

}  // namespace vantorel
