// The relative phrase from ICU: the largest unit that fits, past and future, locales.
#include "menubar/relative_time.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(RelativeTime, UsesTheLargestCalendarUnitThatFits) {
  const std::int64_t now = 1709937665;  // 2024-03-08T22:41:05Z
  const struct {
    std::int64_t offset;
    const char* expected;
  } cases[] = {
      {0, "0 sec. ago"},          {-1, "1 sec. ago"},          {-59, "59 sec. ago"},
      {-60, "1 min. ago"},        {-3599, "59 min. ago"},      {-3600, "1 hr. ago"},
      {-86399, "23 hr. ago"},     {-2 * 86400, "2 days ago"},  {-8 * 86400, "1 wk. ago"},
      {-40 * 86400, "1 mo. ago"}, {-800 * 86400, "2 yr. ago"}, {90, "in 1 min."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relativeDateTimePhrase(now + c.offset, now, "en_US"), c.expected) << c.offset;
  }
}

TEST(RelativeTime, FollowsTheLocale) {
  const std::int64_t now = 1709937665;
  EXPECT_EQ(relativeDateTimePhrase(now - 300, now, "de_DE"), "vor 5 Min.");
  EXPECT_FALSE(relativeDateTimePhrase(now - 300, now).empty());
}

}  // namespace
}  // namespace vantorel
