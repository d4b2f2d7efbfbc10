// ICU-backed text helpers.
#include "base/text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace vantorel {
namespace {

bool isControl(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The bidirectional formatting controls: the Arabic letter mark, the left-to-right and
// right-to-left marks, the embeddings, overrides and their pop, and the isolates. Any of them
// can make a bidi-aware terminal or Qt show the rest of a line reversed.
bool isBidiControl(UChar32 c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The characters with the Unicode White_Space property: tab, the line breaks U+000A to
// U+000D, space, next line (U+0085), no-break space, the Ogham space mark, the spaces U+2000
// to U+200A, the line and paragraph separators (U+2028, U+2029), the narrow no-break and
// medium mathematical spaces, and the ideographic space. The line breaks are listed again for
// the reader; White_Space already holds them.
bool isWhitespaceOrNewline(UChar32 c) {
  return u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029 || (c >= 0x0A && c <= 0x0D);
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string repairUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t length = static_cast<int32_t>(bytes.size());
  std::string out;
  out.reserve(bytes.size() + 8);
  for (int32_t i = 0; i < length;) {
    const int32_t begin = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);  // on a bad sequence, skips its maximal subpart
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.data() + begin, static_cast<size_t>(i - begin));
    }
  }
  return out;
}

std::string firstGraphemes(const std::string& text, std::size_t count) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text;
  it->setText(u);
  int32_t end = it->first();
  for (std::size_t n = 0; n < count; ++n) {
    const int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  std::string out;
  u.tempSubString(0, end).toUTF8String(out);
  return out;
}

bool hasControlCharacters(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c >= 0 && isControl(c)) return true;
  }
  return false;
}

std::string replaceControlCharacters(const std::string& text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  std::string out;
  out.reserve(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t begin = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0 || isControl(c) || isBidiControl(c)) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.data() + begin, static_cast<size_t>(i - begin));
    }
  }
  return out;
}

std::string shellWord(const std::string& word) {
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
  });
  if (plain && !word.empty()) return word;
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::size_t whitespaceLengthAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data() + at);
  // Four bytes hold any character; a longer look would only cost time on long texts.
  const int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size() - at, 4));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s, i, length, c);
  return c >= 0 && isWhitespaceOrNewline(c) ? static_cast<std::size_t>(i) : 0;
}

std::string trimWhitespaceAndNewlines(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  int32_t begin = 0;
  int32_t end = u.length();
  while (begin < end && isWhitespaceOrNewline(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
  while (end > begin) {
    const int32_t prev = u.moveIndex32(end, -1);
    if (!isWhitespaceOrNewline(u.char32At(prev))) break;
    end = prev;
  }
  std::string out;
  u.tempSubString(begin, end - begin).toUTF8String(out);
  return out;
}

std::string asciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

}  // namespace vantorel
