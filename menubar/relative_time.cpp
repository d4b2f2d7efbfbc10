// Relative phrases from ICU's RelativeDateTimeFormatter and calendar field differences.
#include "menubar/relative_time.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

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

  icu::RelativeDateTimeFormatter formatter(where, nullptr, UDAT_STYLE_SHORT,
                                           UDISPCTX_CAPITALIZATION_NONE, status);
  icu::UnicodeString phrase;
  formatter.formatNumeric(amount, unit, phrase, status);
  if (U_FAILURE(status)) return {};
  std::string text;
  phrase.toUTF8String(text);
  return text;
}

}  // namespace vantorel
