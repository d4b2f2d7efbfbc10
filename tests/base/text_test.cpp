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

TEST(Text, WhitespaceLengthIsTheCharactersBytesForWhatTrimRemovesOnly) {
  struct Case {
    std::string_view text;
    std::size_t length;
  } cases[] = {
      {" x", 1},
      {"\tx", 1},
      {"\rx", 1},
      {"\xC2\x85", 2},      // next line
      {"\xC2\xA0", 2},      // no-break space
      {"\xE1\x9A\x80", 3},  // Ogham space mark
      {"\xE2\x80\x8A", 3},  // hair space
      {"\xE2\x80\xA9", 3},  // paragraph separator
      {"\xE3\x80\x80", 3},  // ideographic space
      {"\x1C", 0},          // a file separator: a control, not white space
      {"x ", 0},
      {"\xEF\xBB\xBF", 0},  // a byte-order mark
      {"\xE2\x80\x8B", 0},  // zero-width space
      {"\xC2", 0},          // cut short
      {"\xE2\x80", 0},      // cut short
      {"\xE2\x80 ", 0},     // cut short, then a space
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whitespaceLengthAt(c.text, 0), c.length) << testing::PrintToString(c.text);
  }
  EXPECT_EQ(whitespaceLengthAt("a b", 1), 1u);
  EXPECT_EQ(whitespaceLengthAt("a", 5), 0u);
}

TEST(Text, AShellWordIsQuotedOnlyWhenShWouldReadItOtherwise) {
  const struct {
    const char* word;
    const char* shell;
  } cases[] = {
      {"/usr/bin/vantorel-helper", "/usr/bin/vantorel-helper"},
      {"build/vantorel-helper", "build/vantorel-helper"},
      {"/Applications/Vantorel Helper.app/Contents/MacOS/Vantorel Helper",
       "'/Applications/Vantorel Helper.app/Contents/MacOS/Vantorel Helper'"},
      {"/tmp/it's", "'/tmp/it'\\''s'"},
      {"/tmp/$HOME;rm", "'/tmp/$HOME;rm'"},
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(shellWord(c.word), c.shell) << c.word;
}

}  // namespace
}  // namespace vantorel
