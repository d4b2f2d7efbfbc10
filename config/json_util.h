// Parsing of JSON that comes from outside, and number conversions that never overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantorel {

// Deepest nesting of arrays and objects that parseJson accepts. nlohmann::json copies,
// compares and dumps values recursively, so deeper input could overflow the stack later.
inline constexpr int kMaxJsonDepth = 256;

// Parses `text` as JSON whose top level is an object or an array. Returns nullopt for
// invalid JSON (including invalid UTF-8 inside strings), for a bare scalar at the top
// level, and for nesting deeper than kMaxJsonDepth. Never throws.
std::optional<nlohmann::json> parseJson(std::string_view text);

// The value of a JSON number (true and false count as 1 and 0) as a double; nullopt for
// every other kind of value.
std::optional<double> jsonNumber(const nlohmann::json& value);

// Truncates toward zero into the int64 range: values beyond it saturate, NaN gives 0.
std::int64_t saturatingTruncate(double value);

// Truncates toward zero; nullopt when the value is not finite or the result does not fit.
std::optional<std::int64_t> truncateToInt64(double value);

// Rounds to nearest with halves away from zero; nullopt when the result does not fit.
std::optional<std::int64_t> roundToInt64(double value);

// A JSON number from a double, or null when the double is not finite (JSON has no Inf).
nlohmann::json finiteOrNull(double value);

// Compact JSON text; strings that are not valid UTF-8 have their bad bytes replaced.
std::string dumpCompact(const nlohmann::json& value);

// Pretty-printed JSON text with the members of every object in ascending key order.
std::string dumpPretty(const nlohmann::json& value);

}  // namespace vantorel
