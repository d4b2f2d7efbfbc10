// Depth-limited parsing, numbers beyond the range, and JSON numbers without undefined behaviour.
#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numbers.h"

namespace vantorel {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(Json, ParseAcceptsObjectsAndArraysOnly) {
  EXPECT_TRUE(parseJson("{}"));
  EXPECT_TRUE(parseJson(" [1, 2] "));
  EXPECT_TRUE(parseJson("\xEF\xBB\xBF{\"a\":1}"));  // UTF-8 byte order mark
  for (const char* text : {"", "null", "42", "\"s\"", "true", "{", "{\"a\":}", "[1,]"}) {
    EXPECT_FALSE(parseJson(text)) << text;
  }
}

TEST(Json, NestingDepthIsLimited) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)));
  EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1)));
  EXPECT_FALSE(parseJson(nested(100000)));
  // Brackets inside strings do not count, escaped quotes do not end a string.
  EXPECT_TRUE(parseJson("{\"a\":\"" + std::string(1000, '[') + "\\\"" + "\"}"));
}

TEST(Json, NulByteMakesTheTextInvalid) {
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

TEST(Json, NumbersBeyondTheDoubleRangeReadAsTheLargestDouble) {
  const struct {
    const char* text;
    const char* written;  // dumpCompact of what was read
  } cases[] = {
      {"[1e400]", "[1.7976931348623157e+308]"},
      {"[-1E+400]", "[-1.7976931348623157e+308]"},
      {R"({"s":"1e400","n":1e400})", R"({"n":1.7976931348623157e+308,"s":"1e400"})"},
      // Every other number is the library's own.
      {R"([1,1e400,2.5,{"k":[3,-1e999]},18446744073709551616,true,4])",
       R"([1,1.7976931348623157e+308,2.5,{"k":[3,-1.7976931348623157e+308]},1.8446744073709552e+19,true,4])"},
      {"[1.5e308, 1E2, 1.50, 1e-400, -0, 18446744073709551615, -9223372036854775808]",
       "[1.5e+308,100.0,1.5,0.0,0,18446744073709551615,-9223372036854775808]"},
  };
  for (const auto& c : cases) {
    const auto value = parseJson(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(dumpCompact(*value), c.written) << c.text;
  }
}

TEST(Json, NumbersFromJsonNeverOverflow) {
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
  EXPECT_EQ(saturatingTruncate(*number("[1e400]")), kMax);
  EXPECT_EQ(saturatingTruncate(*number("[-1e400]")), kMin);
  EXPECT_EQ(number("[123456789012345678901234567890]"), 1.2345678901234568e+29);
  EXPECT_EQ(saturatingTruncate(-7.9), -7);
  EXPECT_EQ(saturatingTruncate(NAN), 0);
}

TEST(Json, NonFiniteNumbersBecomeNull) {
  EXPECT_TRUE(finiteOrNull(INFINITY).is_null());
  EXPECT_TRUE(finiteOrNull(NAN).is_null());
  EXPECT_EQ(finiteOrNull(2.5), 2.5);
  EXPECT_EQ(dumpCompact({{"a", finiteOrNull(-INFINITY)}}), "{\"a\":null}");
}

}  // namespace
}  // namespace vantorel
