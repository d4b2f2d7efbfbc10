// Calendar days in the user's time zone: the day text of an instant and the reporting window.
#pragma once

#include <absl/time/time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zone/offset_table.h"
#include "zone/time_zone.h"  // currentTimezoneId: where the ids that DayCalendar takes come from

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
  // `timezoneId` is an id as currentTimezoneId gives it: a zone name such as "Europe/Berlin",
  // read from its zone file in `files`; or a POSIX TZ rule (see posix_zone.h). Where the
  // system has no zone files, ICU's zone of that name. Anything else means UTC.
  explicit DayCalendar(const std::string& timezoneId, const ZoneFiles& files = systemZoneFiles());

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

  // A zone file read by the zone library, or the offsets of a zone that no file describes.
  std::variant<absl::TimeZone, OffsetTable> zone_;
};

}  // namespace vantorel
