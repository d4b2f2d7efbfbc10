// The 14-day reporting window under real time zones, DST changes included.
#include <gtest/gtest.h>

#include "store/local_store.h"
#include "zone/day_calendar.h"

namespace vantorel {
namespace {

constexpr std::int64_t kHour = 3600;

std::vector<WindowDay> windowAt(const char* zone, double now) {
  return DayCalendar(zoneNamed(zone)).window(now);
}

const WindowDay& dayNamed(const std::vector<WindowDay>& window, const std::string& day) {
  for (const auto& entry : window) {
    if (entry.day == day) return entry;
  }
  static const WindowDay none{};
  ADD_FAILURE() << "no window day " << day;
  return none;
}

TEST(Window, FourteenConsecutiveDaysEndingToday) {
  // 2026-12-20T12:00:00Z
  const auto window = windowAt("Europe/Berlin", 1797768000);
  ASSERT_EQ(window.size(), 14u);
  EXPECT_EQ(window.front().day, "2026-12-07");
  EXPECT_EQ(window.back().day, "2026-12-20");
  EXPECT_EQ(window.back().start, 1797721200);  // 2026-12-20T00:00:00+01:00
  for (size_t i = 1; i < window.size(); ++i) {
    EXPECT_EQ(window[i - 1].end, window[i].start);
    EXPECT_EQ(window[i].end - window[i].start, 24 * kHour);
  }
}

TEST(Window, DaylightSavingDaysLast23And25Hours) {
  const struct {
    const char* zone;
    double now;
    const char* springDay;
    const char* autumnDay;
  } cases[] = {
      // Runs chosen so that each window holds one change; the other is checked separately.
      {"Europe/Berlin", 1775217600 /* 2026-04-03T12:00Z */, "2026-03-29", nullptr},
      {"Europe/Berlin", 1793534400 /* 2026-11-01T12:00Z */, nullptr, "2026-10-25"},
      {"America/New_York", 1773403200 /* 2026-03-13T12:00Z */, "2026-03-08", nullptr},
      {"America/New_York", 1794312000 /* 2026-11-10T12:00Z */, nullptr, "2026-11-01"},
  };
  for (const auto& c : cases) {
    const auto window = windowAt(c.zone, c.now);
    ASSERT_EQ(window.size(), 14u) << c.zone;
    for (size_t i = 1; i < window.size(); ++i) EXPECT_EQ(window[i - 1].end, window[i].start);
    if (c.springDay) {
      const auto& day = dayNamed(window, c.springDay);
      EXPECT_EQ(day.end - day.start, 23 * kHour) << c.zone << " " << c.springDay;
    }
    if (c.autumnDay) {
      const auto& day = dayNamed(window, c.autumnDay);
      EXPECT_EQ(day.end - day.start, 25 * kHour) << c.zone << " " << c.autumnDay;
    }
  }
  // New York's spring day starts at local midnight, EST (-5).
  EXPECT_EQ(dayNamed(windowAt("America/New_York", 1773403200), "2026-03-08").start, 1772946000);
}

TEST(Window, RunJustAfterMidnightEndsWithThatDay) {
  // 2026-12-20T00:00:30+01:00
  const auto window = windowAt("Europe/Berlin", 1797721230);
  ASSERT_EQ(window.size(), 14u);
  EXPECT_EQ(window.back().day, "2026-12-20");
  EXPECT_EQ(window.back().start, 1797721200);
  EXPECT_EQ(window.front().start, 1797721200 - 13 * 24 * kHour);
}

TEST(Window, DayWhoseMidnightIsSkippedStartsAtItsFirstValidTime) {
  // Santiago de Chile moves from -04 to -03 at 2026-09-06T00:00 local: midnight never happens.
  const auto window = windowAt("America/Santiago", 1789214400 /* 2026-09-12T12:00Z */);
  ASSERT_EQ(window.size(), 14u);
  const auto& gapDay = dayNamed(window, "2026-09-06");
  EXPECT_EQ(gapDay.start, 1788667200);  // 2026-09-06T01:00:00-03:00 = 04:00Z
  EXPECT_EQ(gapDay.end - gapDay.start, 23 * kHour);
  EXPECT_EQ(dayNamed(window, "2026-09-05").end, gapDay.start);
}

TEST(Window, DayTextFollowsTheStoresTimeZone) {
  const DayCalendar berlin(zoneNamed("Europe/Berlin"));
  EXPECT_EQ(berlin.dayText(1797721200 - 600), "2026-12-19");  // 23:50 local
  EXPECT_EQ(berlin.dayText(1797721200 + 600), "2026-12-20");  // 00:10 local
}

}  // namespace
}  // namespace vantorel
