// The ISO-8601 UTC time form: writing and strict parsing.
#include "base/iso_time.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(IsoTime, FormatsUtcWithWholeSeconds) {
  EXPECT_EQ(isoFromEpoch(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(isoFromEpoch(100), "1970-01-01T00:01:40Z");
  EXPECT_EQ(isoFromEpoch(1709937665), "2024-03-08T22:41:05Z");
  EXPECT_EQ(isoFromEpoch(951782400), "2000-02-29T00:00:00Z");
  EXPECT_EQ(isoFromEpoch(-1), "1969-12-31T23:59:59Z");
}

TEST(IsoTime, ParsesExactlyItsOwnForm) {
  EXPECT_EQ(parseIso("2024-03-08T22:41:05Z"), 1709937665);
  EXPECT_EQ(parseIso(isoNow()).has_value(), true);
  for (const char* text : {"2024-03-08T22:41:05.123Z", "2024-03-08T22:41:05+00:00",
                           "2024-03-08 22:41:05Z", "2024-02-30T00:00:00Z", "2023-02-29T00:00:00Z",
                           "2024-03-08T24:00:00Z", "yesterday", "", "2024-3-08T22:41:05Z"}) {
    EXPECT_FALSE(parseIso(text)) << text;
  }
}

}  // namespace
}  // namespace vantorel
