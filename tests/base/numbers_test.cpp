// Checked conversions from double to int64.
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel {
namespace {

constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(Numbers, CheckedConversions) {
  EXPECT_EQ(truncateToInt64(812.9), 812);
  EXPECT_EQ(truncateToInt64(-0.5), 0);
  EXPECT_EQ(truncateToInt64(9223372036854774784.0), 9223372036854774784);
  EXPECT_FALSE(truncateToInt64(9223372036854775808.0));
  EXPECT_EQ(truncateToInt64(-9223372036854775808.0), kMin);
  EXPECT_FALSE(truncateToInt64(INFINITY));
  EXPECT_FALSE(truncateToInt64(NAN));
  EXPECT_EQ(roundToInt64(412.5), 413);
  EXPECT_EQ(roundToInt64(-12.5), -13);
  EXPECT_EQ(roundToInt64(0.49999999999999994), 0);
  EXPECT_FALSE(roundToInt64(-INFINITY));
}

}  // namespace
}  // namespace vantorel
