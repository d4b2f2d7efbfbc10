// UTF-8 repair, grapheme clusters, control characters and trimming.
#include "base/text.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(Text, InvalidUtf8SequencesBecomeReplacementCharacters) {
  EXPECT_EQ(repairUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(repairUtf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one maximal subpart: one replacement.
  EXPECT_EQ(repairUtf8("a\xE2\x82"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(repairUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // a surrogate
}

TEST(Text, GraphemeClustersCountAsOneCharacter) {
  const std::string eAcute = "e\xCC\x81";                                     // e + combining acute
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
  // The bidi controls go too; their neighbours (ZWNJ, ZWJ, U+2065, NNBSP) stay.
  for (const char* bidi : {"\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D",
                           "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"}) {
    EXPECT_EQ(replaceControlCharacters(std::string("a") + bidi + "b"), "a\uFFFDb") << bidi;
  }
  const std::string kept = "\u200C\u200D\u2065\u202F\u061B";
  EXPECT_EQ(replaceControlCharacters(kept), kept);
}

TEST(Text, TrimRemovesWhitespaceAndLineBreaksAtTheEndsOnly) {
  EXPECT_EQ(trimWhitespaceAndNewlines("  vth_abc\r\n"), "vth_abc");
  EXPECT_EQ(trimWhitespaceAndNewlines("\t\xC2\xA0"
                                      "a b\xE2\x80\xA8"),
            "a b");  // NBSP, LS
  EXPECT_EQ(trimWhitespaceAndNewlines(" \n "), "");
}

}  // namespace
}  // namespace vantorel
