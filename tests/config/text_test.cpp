// Text helpers and the ISO-8601 time form.
#include <gtest/gtest.h>

#include "config/time_text.h"
#include "config/unicode.h"

namespace vantorel {
namespace {

TEST(Text, InvalidUtf8SequencesBecomeReplacementCharacters) {
  EXPECT_EQ(repairUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(repairUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated three-byte sequence is one maximal subpart: one replacement.
  EXPECT_EQ(repairUtf8("a\xE2\x82" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(repairUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // a surrogate
}

TEST(Text, GraphemeClustersCountAsOneCharacter) {
  const std::string eAcute = "e\xCC\x81";                          // e + combining acute
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man ZWJ woman
  EXPECT_EQ(firstGraphemes(eAcute + "x", 1), eAcute);
  EXPECT_EQ(firstGraphemes(family + family, 1), family);
  EXPECT_EQ(firstGraphemes("abc", 160), "abc");
  EXPECT_EQ(firstGraphemes("", 5), "");
}

TEST(Text, ControlCharactersAreReplaced) {
  EXPECT_TRUE(hasControlCharacters("a\r\nb"));
  EXPECT_TRUE(hasControlCharacters("\x1B[2J"));
  EXPECT_TRUE(hasControlCharacters("\xC2\x9B"));  // C1 CSI
  EXPECT_FALSE(hasControlCharacters("vth_abc \xC3\xA9"));
  EXPECT_EQ(replaceControlCharacters("a\x1B[31mb\x7F"), "a\xEF\xBF\xBD[31mb\xEF\xBF\xBD");
}

TEST(Text, TrimRemovesWhitespaceAndLineBreaksAtTheEndsOnly) {
  EXPECT_EQ(trimWhitespaceAndNewlines("  vth_abc\r\n"), "vth_abc");
  EXPECT_EQ(trimWhitespaceAndNewlines("\t\xC2\xA0" "a b\xE2\x80\xA8"), "a b");  // NBSP, LS
  EXPECT_EQ(trimWhitespaceAndNewlines(" \n "), "");
}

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
