// ICU calendar arithmetic for the reporting window and the day texts.
#include "store/day_calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <optional>

#include "base/numbers.h"
#include "store/time_zone.h"

namespace vantorel {
namespace {

// The first instant of the local date (year, month, day); `day` may run past the month's
// end or below 1, and is normalised by the lenient calendar.
std::optional<std::int64_t> startOfDate(icu::Calendar& calendar, int32_t year, int32_t month,
                                        int32_t day) {
  UErrorCode status = U_ZERO_ERROR;
  calendar.clear();
  calendar.set(year, month, day, 0, 0, 0);
  UDate millis = calendar.getTime(status);
  if (U_FAILURE(status) || !std::isfinite(millis)) return std::nullopt;
  return truncateToInt64(millis / 1000.0);
}

}  // namespace

DayCalendar::DayCalendar(const std::string& timezoneId) : zone_(createZone(timezoneId)) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale posix("en_US_POSIX");
  calendar_ = std::make_unique<icu::GregorianCalendar>(*zone_, posix, status);
  // Midnight that does not exist (a DST jump at 00:00) resolves to the first valid time
  // after it; midnight that occurs twice resolves to its first occurrence.
  calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  status = U_ZERO_ERROR;
  formatter_ =
      std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd"), posix, status);
  formatter_->setTimeZone(*zone_);
}

DayCalendar::~DayCalendar() = default;

std::string DayCalendar::dayText(double epochSeconds) const {
  icu::UnicodeString text;
  formatter_->format(epochSeconds * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::vector<WindowDay> DayCalendar::window(double nowSeconds) const {
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(nowSeconds * 1000.0, status);
  const int32_t year = calendar_->get(UCAL_YEAR, status);
  const int32_t month = calendar_->get(UCAL_MONTH, status);
  const int32_t day = calendar_->get(UCAL_DATE, status);
  std::vector<WindowDay> result;
  if (U_FAILURE(status)) return result;
  for (int k = -(kWindowDays - 1); k <= 0; ++k) {
    auto start = startOfDate(*calendar_, year, month, day + k);
    auto end = startOfDate(*calendar_, year, month, day + k + 1);
    if (!start || !end) continue;
    result.push_back({dayText(static_cast<double>(*start)), *start, *end});
  }
  return result;
}

}  // namespace vantorel
