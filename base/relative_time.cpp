// Relative phrases from ICU's RelativeDateTimeFormatter and calendar field differences.
#include "base/relative_time.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>
#include <string_view>

namespace vantorel {
namespace {

struct UnitStep {
  UCalendarDateFields field;
  URelativeDateTimeUnit unit;
};

// Largest first: the first field with a whole difference names the unit.
constexpr UnitStep kSteps[] = {
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
};

// The formatter for `where`, or the English one (the C locale's) where ICU has no
// relative-time data of the locale's own: ICU's root data writes a bare signed number
// ("-16 min"), which reads as neither past nor future.
std::unique_ptr<icu::RelativeDateTimeFormatter> formatterFor(const icu::Locale& where) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
      where, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
  const std::string_view name = where.getBaseName();
  const bool rootData = status == U_USING_DEFAULT_WARNING || name.empty() || name == "root";
  if (U_SUCCESS(status) && !rootData) return formatter;
  status = U_ZERO_ERROR;
  formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
      icu::Locale("en_US_POSIX"), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) return nullptr;
  return formatter;
}

}  // namespace

std::string relativeDateTimePhrase(std::int64_t instant, std::int64_t now,
                                   const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where =
      locale.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(locale.c_str());
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(where, status));
  if (U_FAILURE(status)) return {};
  const UDate target = static_cast<double>(instant) * 1000.0;
  calendar->setTime(static_cast<double>(now) * 1000.0, status);

  double amount = static_cast<double>(instant - now);
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  for (const UnitStep& step : kSteps) {
    // fieldDifference moves the calendar by the whole difference in this field, so the next
    // field sees only the remainder.
    const std::int32_t difference = calendar->fieldDifference(target, step.field, status);
    if (U_FAILURE(status)) return {};
    if (difference != 0) {
      amount = difference;
      unit = step.unit;
      break;
    }
  }
  // Zero seconds at `now` reads as "0 sec. ago", not "in 0 sec.".
  if (amount == 0.0) amount = -0.0;

  const auto formatter = formatterFor(where);
  if (!formatter) return {};
  icu::UnicodeString phrase;
  formatter->formatNumeric(amount, unit, phrase, status);
  if (U_FAILURE(status)) return {};
  std::string text;
  phrase.toUTF8String(text);
  return text;
}

}  // namespace vantorel
