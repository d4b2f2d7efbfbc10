// The scanner under parseJson and parseKeepingNumbers: number tokens of JSON text and what
// their digits say. Only base/json.cpp and base/kept_numbers.cpp use it; everyone else parses
// through base/json.h or base/kept_numbers.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vantorel {

// A number token of JSON text: its place among the text's number tokens, from 0, and where it
// stands.
struct JsonNumberToken {
  std::size_t ordinal;
  std::size_t offset;
  std::size_t length;
};

// One pass over `text` outside its strings: false for a NUL byte (the parser would take it as
// the end of the text and accept what came before) or nesting deeper than kMaxJsonDepth;
// otherwise calls `onNumber` (when set) for each number token, in text order. Malformed text
// is left for the parser to reject.
bool scanJsonText(std::string_view text,
                  const std::function<void(const JsonNumberToken&)>& onNumber = {});

// What the digits of a JSON number token say about its value.
struct JsonNumberShape {
  bool integer = true;         // no fraction and no exponent
  std::int64_t magnitude = 0;  // the value lies below 10^magnitude
};

// The shape of `token`; nullopt when it does not follow JSON's number grammar.
std::optional<JsonNumberShape> jsonNumberShape(std::string_view token);

// True when `token` is a JSON number that lies beyond the double range, which the library
// refuses to parse.
bool beyondDoubleRange(std::string_view token);

}  // namespace vantorel
