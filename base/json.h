// Parsing of JSON that comes from outside, its numbers, and writing JSON text.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Deepest nesting of arrays and objects that parseJson accepts. nlohmann::json copies,
// compares and dumps values recursively, so deeper input could overflow the stack later.
inline constexpr int kMaxJsonDepth = 256;

// Subtype of the binary values in which parseJson keeps a number as written (see there).
inline constexpr std::uint64_t kKeptNumberSubtype = 0x6e;

// Parses `text` as JSON whose top level is an object or an array. Returns nullopt for
// invalid JSON (including invalid UTF-8 inside strings and a NUL byte anywhere), for a
// bare scalar at the top level, and for nesting deeper than kMaxJsonDepth. Never throws.
//
// A number that nlohmann::json cannot hold is kept as written: one beyond the double range
// (1e400) and an integer beyond both 64-bit ranges (2^64), which the library would turn
// into a double. Such a number is a binary value of subtype kKeptNumberSubtype holding its
// text; JSON text never yields a binary value otherwise. jsonNumber and saturatingInteger
// read it, dumpCompact and dumpPretty write the text back. Every other number holds the
// library's value: an integer exactly, anything else as the nearest double.
std::optional<nlohmann::json> parseJson(std::string_view text);

// The value of a JSON number (true and false count as 1 and 0) as a double; nullopt for
// every other kind of value. A kept number gives the nearest double, or an infinity when
// it lies beyond the double range.
std::optional<double> jsonNumber(const nlohmann::json& value);

// The value of a JSON number (true and false count as 1 and 0) truncated toward zero into
// the int64 range, saturating beyond it. Integers are taken exactly, not through a double.
// nullopt for every other kind of value.
std::optional<std::int64_t> saturatingInteger(const nlohmann::json& value);

// A JSON number from a double, or null when the double is not finite (JSON has no Inf).
nlohmann::json finiteOrNull(double value);

// Compact JSON text; strings that are not valid UTF-8 have their bad bytes replaced, and
// numbers kept by parseJson are written as they were read.
std::string dumpCompact(const nlohmann::json& value);

// Pretty-printed JSON text with the members of every object in ascending key order; bad
// UTF-8 and kept numbers as in dumpCompact.
std::string dumpPretty(const nlohmann::json& value);

}  // namespace vantorel
