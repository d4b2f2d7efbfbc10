// Numbers of config.json kept as written: read, valued and written back unchanged.
#include "base/kept_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/json.h"

namespace vantorel {
namespace {

TEST(KeptNumbers, NumbersTheLibraryCannotHoldAreKeptAsWritten) {
  const struct {
    const char* text;
    const char* written;  // the compact text of what was read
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
    const auto value = parseKeepingNumbers(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(dumpKeepingNumbers(*value, -1), c.written) << c.text;
  }
}

TEST(KeptNumbers, NumbersBeyondTheRangeDoNotMakeInvalidTextValid) {
  for (const char* text : {"[1e400,]", "[1e400 1]", "{\"a\":1e400", "[01e400]", "[1e400.5]",
                           "[--1e400]", "[1e400e1]", "[tru1e400]", "{1e400:1}"}) {
    EXPECT_FALSE(parseKeepingNumbers(text)) << text;
    EXPECT_FALSE(parseJson(text)) << text;
  }
}

TEST(KeptNumbers, KeptNumbersArePrettyPrintedInPlace) {
  const auto value = parseKeepingNumbers(R"({"b":[1e400,{}],"a":{"x":[],"y":-2e500},"c":"z"})");
  ASSERT_TRUE(value);
  EXPECT_EQ(dumpKeepingNumbers(*value),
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
  EXPECT_EQ(parseKeepingNumbers(dumpKeepingNumbers(*value)), value);
}

TEST(KeptNumbers, KeptNumbersHaveTheirValue) {
  auto number = [](const char* text) { return keptNumberValue(parseKeepingNumbers(text)->at(0)); };
  EXPECT_EQ(number("[7]"), 7.0);
  EXPECT_EQ(number("[1e400]"), INFINITY);
  EXPECT_EQ(number("[-1e400]"), -INFINITY);
  EXPECT_EQ(number("[123456789012345678901234567890]"), 1.2345678901234568e+29);
  EXPECT_FALSE(number("[\"7\"]"));
}

}  // namespace
}  // namespace vantorel
