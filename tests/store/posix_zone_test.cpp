// POSIX TZ rules give the offsets that the C library gives for the same TZ, to the second.
#include "store/posix_zone.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <ctime>
#include <optional>

#include "store/day_calendar.h"
#include "tests/support/scoped_env.h"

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

long icuOffset(const icu::TimeZone& zone, std::int64_t t) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0, dst = 0;
  zone.getOffset(static_cast<double>(t) * 1000.0, false, raw, dst, status);
  return U_SUCCESS(status) ? (raw + dst) / 1000 : -999999;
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
  };
  constexpr std::int64_t kFrom = 1704067200;  // 2024-01-01T00:00Z
  constexpr std::int64_t kTo = 1830297600;    // 2028-01-01T00:00Z
  for (const char* rule : rules) {
    const auto zone = createPosixZone(rule, rule);
    ASSERT_NE(zone, nullptr) << rule;
    const test::ScopedEnv tz("TZ", rule);  // no zone file has such a name
    long previous = cOffset(kFrom);
    int mismatches = 0;
    for (std::int64_t t = kFrom; t < kTo && mismatches < 3; t += 900) {
      const long expected = cOffset(t);
      if (icuOffset(*zone, t) != expected) {
        ADD_FAILURE() << rule << " at " << t << ": " << icuOffset(*zone, t) << " vs " << expected;
        ++mismatches;
      }
      if (expected == previous) continue;
      // A change since the last sample: both must make it in the same second.
      std::int64_t before = t - 900, after = t;
      while (after - before > 1) {
        const std::int64_t middle = before + (after - before) / 2;
        (cOffset(middle) == previous ? before : after) = middle;
      }
      EXPECT_EQ(icuOffset(*zone, before), previous) << rule << " just before " << after;
      EXPECT_EQ(icuOffset(*zone, after), expected) << rule << " at the change " << after;
      previous = expected;
    }
  }
}

TEST(PosixZone, DaysStartAtTheCLibrarysMidnight) {
  // Without rules the C library takes the dates of its posixrules zone, when it has one, and
  // moves the hour of the change; the days it cuts are the same.
  for (const char* rule : {"CET-1CEST", "EST5EDT,M3.2.0,M11.1.0", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                           "<-04>4<-03>,M9.1.6/24,M4.1.6/24"}) {
    const test::ScopedEnv tz("TZ", rule);  // no zone file has such a name
    const DayCalendar calendar(rule);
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
    EXPECT_EQ(createPosixZone(text, text), nullptr) << text;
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
