// Every zone of the installed zone database cuts the same days as the C library's local time.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/scoped_env.h"
#include "zone/day_calendar.h"
#include "zone/time_zone.h"
#include "zone/zone.h"

namespace vantorel {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kFrom = 1735689600;  // 2025-01-01T00:00Z
constexpr std::int64_t kTo = 1830297600;    // 2028-01-01T00:00Z

// The local date of `t` as the C library gives it for the TZ currently set, as "yyyy-MM-dd".
std::string cDateText(std::int64_t t) {
  const std::time_t at = t;
  std::tm local{};
  if (::localtime_r(&at, &local) == nullptr) return "?";
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

// What is wrong with one day of the helper's calendar, by the C library; empty when nothing.
// Its end is the next day's start, which the next day checks.
std::string dayFault(const DayCalendar& calendar, const WindowDay& day) {
  if (const std::string at = cDateText(day.start); at != day.day) return "starts on " + at;
  const std::string before = cDateText(day.start - 1);
  if (before >= day.day) return "starts late";
  if (const std::string named = calendar.dayText(static_cast<double>(day.start - 1));
      named != before) {
    return "names the second before it " + named;
  }
  return {};
}

TEST(ZoneDays, EveryListedZoneStartsItsDaysWithTheCLibrary) {
  const ZoneFiles& files = systemZoneFiles();
  const ZoneNames listed = listedZoneNames(files);
  if (listed.zones.empty()) GTEST_SKIP() << "the system lists no zone database";
  std::vector<std::string> names = listed.zones;
  names.insert(names.end(), listed.links.begin(), listed.links.end());
  int days = 0;
  for (const std::string& name : names) {
    const test::ScopedEnv tz("TZ", name);
    const Zone zone = currentZone();
    EXPECT_EQ(zone.name, name);
    const DayCalendar calendar(zone);
    int faults = 0;
    std::string first;
    std::int64_t expectedStart = 0;
    // Each window's last day is 14 days after the last one's, near its middle.
    for (std::int64_t now = kFrom + (kWindowDays - 1) * kDay + kDay / 2; now < kTo;) {
      const std::vector<WindowDay> window = calendar.window(static_cast<double>(now));
      ASSERT_EQ(window.size(), static_cast<std::size_t>(kWindowDays)) << name << " at " << now;
      now = window.back().end + (kWindowDays - 1) * kDay + kDay / 2;
      for (const WindowDay& day : window) {
        std::string fault = dayFault(calendar, day);
        if (fault.empty() && expectedStart != 0 && day.start != expectedStart) {
          fault = "does not follow the day before";
        }
        if (!fault.empty() && faults++ == 0) first = day.day + " " + fault;
        expectedStart = day.end;
        ++days;
      }
    }
    EXPECT_EQ(faults, 0) << name << ": " << faults << " days differ, first " << first;
  }
  RecordProperty("zoneDays", days);
}

}  // namespace
}  // namespace vantorel
