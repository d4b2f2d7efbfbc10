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

// Parses `text` as JSON whose top level is an object or an array. Returns nullopt for
// invalid JSON (including invalid UTF-8 inside strings and a NUL byte anywhere), for a
// bare scalar at the top level, and for nesting deeper than kMaxJsonDepth. Never throws.
// Numbers hold the library's values: an integer within 64 bits exactly, anything else as the
// nearest double; one beyond the double range (1e400), which the library refuses, as the
// largest double of its sign, so that a count written so still saturates.
std::optional<nlohmann::json> parseJson(std::string_view text);

// The value of a JSON number (true and false count as 1 and 0) as a double; nullopt for
// every other kind of value.
std::optional<double> jsonNumber(const nlohmann::json& value);

// The value of a JSON number (true and false count as 1 and 0) truncated toward zero into
// the int64 range, saturating beyond it. Integers are taken exactly, not through a double.
// nullopt for every other kind of value.
std::optional<std::int64_t> saturatingInteger(const nlohmann::json& value);

// A JSON number from a double, or null when the double is not finite (JSON has no Inf).
nlohmann::json finiteOrNull(double value);

// Compact JSON text; strings that are not valid UTF-8 have their bad bytes replaced.
std::string dumpCompact(const nlohmann::json& value);

// Pretty-printed JSON text with the members of every object in ascending key order; bad
// UTF-8 as in dumpCompact.
std::string dumpPretty(const nlohmann::json& value);

}  // namespace vantorel
