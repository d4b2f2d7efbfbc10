// Depth-limited parsing and number conversions without undefined behaviour.
#include "config/json_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(JsonUtil, ParseAcceptsObjectsAndArraysOnly) {
  EXPECT_TRUE(parseJson("{}"));
  EXPECT_TRUE(parseJson(" [1, 2] "));
  EXPECT_TRUE(parseJson("\xEF\xBB\xBF{\"a\":1}"));  // UTF-8 byte order mark
  for (const char* text : {"", "null", "42", "\"s\"", "true", "{", "{\"a\":}", "[1,]"}) {
    EXPECT_FALSE(parseJson(text)) << text;
  }
}

TEST(JsonUtil, NestingDepthIsLimited) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)));
  EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1)));
  EXPECT_FALSE(parseJson(nested(100000)));
  // Brackets inside strings do not count, escaped quotes do not end a string.
  EXPECT_TRUE(parseJson("{\"a\":\"" + std::string(1000, '[') + "\\\"" + "\"}"));
}

TEST(JsonUtil, NumbersFromJsonNeverOverflow) {
  auto number = [](const char* text) { return jsonNumber(parseJson(text)->at(0)); };
  EXPECT_EQ(number("[7]"), 7.0);
  EXPECT_EQ(number("[7.9]"), 7.9);
  EXPECT_EQ(number("[true]"), 1.0);
  EXPECT_EQ(number("[false]"), 0.0);
  EXPECT_FALSE(number("[\"7\"]"));
  EXPECT_FALSE(number("[null]"));
  EXPECT_EQ(saturatingTruncate(*number("[18446744073709551616]")), kMax);  // 2^64
  EXPECT_EQ(saturatingTruncate(*number("[18446744073709551615]")), kMax);
  EXPECT_EQ(saturatingTruncate(*number("[1e300]")), kMax);
  EXPECT_EQ(saturatingTruncate(*number("[-1e300]")), kMin);
  EXPECT_EQ(saturatingTruncate(-7.9), -7);
  EXPECT_EQ(saturatingTruncate(NAN), 0);
}

TEST(JsonUtil, CheckedConversions) {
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

TEST(JsonUtil, NonFiniteNumbersBecomeNull) {
  EXPECT_TRUE(finiteOrNull(INFINITY).is_null());
  EXPECT_TRUE(finiteOrNull(NAN).is_null());
  EXPECT_EQ(finiteOrNull(2.5), 2.5);
  EXPECT_EQ(dumpCompact({{"a", finiteOrNull(-INFINITY)}}), "{\"a\":null}");
}

}  // namespace
}  // namespace vantorel
