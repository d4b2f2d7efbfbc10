// POSIX TZ rules give the offsets that the C library gives for the same TZ, to the second.
#include "zone/posix_zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "tests/support/scoped_env.h"
#include "zone/day_calendar.h"

namespace vantorel {
namespace {

// The local time of `t` as the C library gives it for the TZ currently set.
std::tm cLocalTime(std::int64_t t) {
  const std::time_t at = t;
  std::tm local{};
  ::localtime_r(&at, &local);
  return local;
}

long cOffset(std::int64_t t) { return cLocalTime(t).tm_gmtoff; }

std::string cDateText(std::int64_t t) {
  const std::tm local = cLocalTime(t);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// The C library's file of default rules, for rules without dates, when the system has one.
std::optional<std::filesystem::path> defaultRules() {
  const std::filesystem::path file = "/usr/share/zoneinfo/posixrules";
  if (!std::filesystem::exists(file)) return std::nullopt;
  return file;
}

TEST(PosixZone, OffsetsAgreeWithTheCLibraryToTheSecond) {
  const char* rules[] = {
      "CET-1CEST,M3.5.0,M10.5.0/3",
      "EST5EDT,M3.2.0,M11.1.0",
      "AEST-10AEDT,M10.1.0,M4.1.0/3",          // southern: daylight time across the new year
      "IST-1GMT0,M10.5.0,M3.5.0/1",            // daylight time behind standard time
      "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",      // negative times of day
      "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",  // half an hour of daylight time
      "<-04>4<-03>,M9.1.6/24,M4.1.6/24",       // the change at 24:00
      "AAA3BBB,J60/1,J300",                    // Julian days without February 29
      "AAA3BBB,59/1,300",                      // days of the year, February 29 counted
      "EST5EDT,0/0,J365/25",                   // daylight time all year, as written in the wild
      "<+0545>-5:45",
      "JST-9",
      "AAA-30",                     // beyond 24 hours: clamped
      "AAA1:75BBB,M3.5.0,M10.5.0",  // beyond 59 minutes: clamped
      // Without dates: the default rules, moved as the C library moves them.
      "AEST-10AEDT",
      "NZST-12NZDT",
      "WET0WEST",
      "CET-1CEST",
      "<-03>3<-02>,",
  };
  constexpr std::int64_t kFrom = 1704067200;  // 2024-01-01T00:00Z
  constexpr std::int64_t kTo = 1830297600;    // 2028-01-01T00:00Z
  for (const char* rule : rules) {
    const std::optional<OffsetTable> zone = posixRuleOffsets(rule, defaultRules());
    ASSERT_TRUE(zone) << rule;
    const test::ScopedEnv tz("TZ", rule);  // no zone file has such a name
    long previous = cOffset(kFrom);
    int mismatches = 0;
    for (std::int64_t t = kFrom; t < kTo && mismatches < 3; t += 900) {
      const long expected = cOffset(t);
      if (offsetAt(*zone, t) != expected) {
        ADD_FAILURE() << rule << " at " << t << ": " << offsetAt(*zone, t) << " vs " << expected;
        ++mismatches;
      }
      if (expected == previous) continue;
      // A change since the last sample: both must make it in the same second.
      std::int64_t before = t - 900, after = t;
      while (after - before > 1) {
        const std::int64_t middle = before + (after - before) / 2;
        (cOffset(middle) == previous ? before : after) = middle;
      }
      EXPECT_EQ(offsetAt(*zone, before), previous) << rule << " just before " << after;
      EXPECT_EQ(offsetAt(*zone, after), expected) << rule << " at the change " << after;
      previous = expected;
    }
  }
}

TEST(PosixZone, DaysStartAtTheCLibrarysMidnight) {
  // Without dates the C library moves the changes of its posixrules zone, when it has one,
  // by up to a day and a half: the midnights after them follow.
  for (const char* rule :
       {"CET-1CEST", "AEST-10AEDT", "NZST-12NZDT", "WET0WEST", "EST5EDT,M3.2.0,M11.1.0",
        "AEST-10AEDT,M10.1.0,M4.1.0/3", "<-04>4<-03>,M9.1.6/24,M4.1.6/24"}) {
    const test::ScopedEnv tz("TZ", rule);  // no zone file has such a name
    const DayCalendar calendar(zoneNamed(rule));
    for (double now = 1704067200; now < 1830297600; now += 13 * 86400 + 3600) {
      for (const WindowDay& day : calendar.window(now)) {
        EXPECT_EQ(cDateText(day.start), day.day) << rule;
        EXPECT_NE(cDateText(day.start - 1), day.day) << rule;
        EXPECT_NE(cDateText(day.end), day.day) << rule;
      }
    }
  }
}

TEST(PosixZone, TextsThatAreNoRuleGiveNoZone) {
  for (const char* text :
       {"", "EST", "5", "ES5", "EST5EDT,M3.2.0", "EST5EDT,M13.1.0,M11.1.0",
        "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,M3.2.7,M11.1.0", "EST5EDT,J0,J365", "EST5EDT,366,0",
        "EST5EDT,M3.2.0/168,M11.1.0", "EST5EDT,M3.2.0,M11.1.0,", "<AB>5", "<EST5", "EST5 EDT",
        "America/New_York", "/usr/share/zoneinfo/UTC"}) {
    EXPECT_EQ(posixRuleOffsets(text, defaultRules()), std::nullopt) << text;
  }
}

TEST(PosixZone, OnlyRulesWithoutDaylightTimeHaveAFixedOffset) {
  EXPECT_EQ(fixedPosixOffset("JST-9"), 9 * 3600);
  EXPECT_EQ(fixedPosixOffset("<-0330>3:30"), -(3 * 3600 + 1800));
  EXPECT_EQ(fixedPosixOffset("CET-1CEST,M3.5.0,M10.5.0/3"), std::nullopt);
  EXPECT_EQ(fixedPosixOffset("nonsense"), std::nullopt);
}

}  // namespace
}  // namespace vantorel
