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

TEST(JsonUtil, NulByteMakesTheTextInvalid) {
  using namespace std::string_literals;
  // The parser would stop at the NUL and take what came before it.
  for (const std::string& text : {"{}\0"s, "{\"token\":\"t\"}\0{\"token\":\"u\"}"s, "[1,\0 2]"s,
                                  "\0{}"s, "{\"a\":\"x\0y\"}"s}) {
    EXPECT_FALSE(parseJson(text)) << testing::PrintToString(text);
  }
  // An escaped NUL is a character of the string, not a NUL byte of the text.
  const auto escaped = parseJson(R"({"a":"x\u0000y"})");
  ASSERT_TRUE(escaped);
  EXPECT_EQ((*escaped)["a"], "x\0y"s);
}

TEST(JsonUtil, NumbersTheLibraryCannotHoldAreKeptAsWritten) {
  const struct {
    const char* text;
    const char* written;  // dumpCompact of what was read
  } cases[] = {
      {"[1e400]", "[1e400]"},
      {"[-1E+400]", "[-1E+400]"},
      {"[-0.5e99999999999999999999]", "[-0.5e99999999999999999999]"},
      {"[123456789012345678901234567890]", "[123456789012345678901234567890]"},
      {"[18446744073709551616]", "[18446744073709551616]"},  // 2^64
      {"[-9223372036854775809]", "[-9223372036854775809]"},  // -2^63 - 1
      {"[18446744073709551615]", "[18446744073709551615]"},  // fits unsigned 64 bits
      {"[-9223372036854775808]", "[-9223372036854775808]"},  // fits signed 64 bits
      {"[9007199254740993]", "[9007199254740993]"},
      {R"({"s":"1e400","n":1e400})", R"({"n":1e400,"s":"1e400"})"},  // a string stays one
      // Every number after a kept one is still its own.
      {R"([1,1e400,2.5,{"k":[3,-1e999]},18446744073709551616,true,4])",
       R"([1,1e400,2.5,{"k":[3,-1e999]},18446744073709551616,true,4])"},
      // What remains: numbers within the double range hold the double's value.
      {"[1.5e308, 1E2, 1.50, 1e-400, -0]", "[1.5e+308,100.0,1.5,0.0,0]"},
  };
  for (const auto& c : cases) {
    const auto value = parseJson(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(dumpCompact(*value), c.written) << c.text;
  }
}

TEST(JsonUtil, KeptNumbersDoNotMakeInvalidTextValid) {
  for (const char* text : {"[1e400,]", "[1e400 1]", "{\"a\":1e400", "[01e400]", "[1e400.5]",
                           "[--1e400]", "[1e400e1]", "[tru1e400]", "{1e400:1}"}) {
    EXPECT_FALSE(parseJson(text)) << text;
  }
}

TEST(JsonUtil, KeptNumbersArePrettyPrintedInPlace) {
  const auto value = parseJson(R"({"b":[1e400,{}],"a":{"x":[],"y":-2e500},"c":"z"})");
  ASSERT_TRUE(value);
  EXPECT_EQ(dumpPretty(*value),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": [],\n"
            "    \"y\": -2e500\n"
            "  },\n"
            "  \"b\": [\n"
            "    1e400,\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": \"z\"\n"
            "}");
  // What is written reads back as the same value.
  EXPECT_EQ(parseJson(dumpPretty(*value)), value);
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
  EXPECT_EQ(number("[1e400]"), INFINITY);
  EXPECT_EQ(number("[-1e400]"), -INFINITY);
  EXPECT_EQ(number("[123456789012345678901234567890]"), 1.2345678901234568e+29);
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
