// Calendar days in the user's time zone: the day text of an instant and the reporting window.
#pragma once

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/time_zone.h"  // currentTimezoneId: where the ids that DayCalendar takes come from

U_NAMESPACE_BEGIN
class Calendar;
class SimpleDateFormat;
class TimeZone;
U_NAMESPACE_END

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

// The time zone's calendar and its "yyyy-MM-dd" day formatter (locale en_US_POSIX).
// Not safe for concurrent use: each sync run makes its own.
class DayCalendar {
 public:
  // `timezoneId` is an id as currentTimezoneId gives it: an IANA name such as
  // "Europe/Berlin", or a POSIX TZ rule; see createZone. An unknown one means GMT.
  explicit DayCalendar(const std::string& timezoneId);
  ~DayCalendar();
  DayCalendar(const DayCalendar&) = delete;
  DayCalendar& operator=(const DayCalendar&) = delete;

  // The local calendar day of the instant `epochSeconds`, as "yyyy-MM-dd".
  std::string dayText(double epochSeconds) const;

  // The 14 days from 13 days before the day of `nowSeconds` up to that day, oldest first.
  // Each day starts at its first instant: DST days last 23 or 25 hours, and a day whose
  // midnight is skipped starts at its first valid time. A day the calendar cannot give is
  // left out.
  std::vector<WindowDay> window(double nowSeconds) const;

 private:
  std::unique_ptr<icu::TimeZone> zone_;
  std::unique_ptr<icu::Calendar> calendar_;
  std::unique_ptr<icu::SimpleDateFormat> formatter_;
};

}  // namespace vantorel
