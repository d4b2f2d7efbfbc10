// UTF-8 repair, user-perceived characters and control characters, with ICU.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantorel {

// True when `bytes` is well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with each invalid sequence (maximal subpart) replaced by U+FFFD.
std::string repairUtf8(std::string_view bytes);

// The first `count` grapheme clusters of valid UTF-8 `text` (a letter with its combining
// marks, or one emoji sequence, counts as one), without any mark where it was cut.
std::string firstGraphemes(const std::string& text, std::size_t count);

// True when `text` holds a control character (C0, DEL or C1).
bool hasControlCharacters(std::string_view text);

// `text` with every control character (C0, DEL or C1) and every bidirectional formatting
// control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) replaced by U+FFFD,
// so that text from elsewhere can neither drive a terminal nor reorder what is shown.
std::string replaceControlCharacters(const std::string& text);

// `c` with A to Z made a to z; every other byte unchanged (no locale, no UTF-8 meaning).
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// `word` as one word for sh: as it is when it holds only characters that sh takes literally,
// else in single quotes with each ' written as '\''.
std::string shellWord(const std::string& word);

// `text` with asciiLower applied to each byte: for host names, schemes and other ASCII
// protocol words, which compare without regard to case.
std::string asciiLowercase(std::string_view text);

// `text` without leading and trailing Unicode white space and line breaks.
std::string trimWhitespaceAndNewlines(const std::string& text);

// The length in bytes of the character at `text[at]` when it is one of the white space and
// line breaks that trimWhitespaceAndNewlines removes; 0 for any other character, for bytes
// that are not UTF-8, and at the end.
std::size_t whitespaceLengthAt(std::string_view text, std::size_t at);

}  // namespace vantorel
