// The relative phrase from ICU: the largest unit that fits, past and future, locales.
#include "base/relative_time.h"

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

TEST(RelativeTime, LocalesWithoutRelativeTimeDataReadAsEnglish) {
  const std::int64_t now = 1709937665;
  const struct {
    const char* locale;
    const char* expected;
  } cases[] = {
      {"root", "16 min. ago"},        {"eo", "16 min. ago"},           {"nds_DE", "16 min. ago"},
      {"an_ES", "16 min. ago"},       {"csb_PL", "16 min. ago"},       {"xx_YY", "16 min. ago"},
      {"en_US_POSIX", "16 min. ago"}, {"fr_FR", "il y a 16\u00a0min"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relativeDateTimePhrase(now - 16 * 60, now, c.locale), c.expected) << c.locale;
  }
  EXPECT_EQ(relativeDateTimePhrase(now + 3 * 86400, now, "eo"), "in 3 days");
}

}  // namespace
}  // namespace vantorel
