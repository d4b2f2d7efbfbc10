// Numbers of config.json kept as written, so that a write never changes a member it does not
// own: those that nlohmann::json cannot hold (1e400, 2^64) stay in the text as they were.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Subtype of the binary values in which parseKeepingNumbers keeps a number as written.
inline constexpr std::uint64_t kKeptNumberSubtype = 0x6e;

// parseJson, except that a number nlohmann::json cannot hold is kept as written: one beyond
// the double range (1e400) and an integer beyond both 64-bit ranges (2^64), which the library
// would turn into a double. Such a number is a binary value of subtype kKeptNumberSubtype
// holding its text; JSON text never yields a binary value otherwise. keptNumberValue reads
// it, dumpKeepingNumbers writes the text back. Never throws.
std::optional<nlohmann::json> parseKeepingNumbers(std::string_view text);

// The value of a JSON number as jsonNumber gives it; a kept number gives the nearest double,
// or an infinity when it lies beyond the double range.
std::optional<double> keptNumberValue(const nlohmann::json& value);

// dumpPretty (or, with `indent` -1, dumpCompact), with numbers kept by parseKeepingNumbers
// written as they were read.
std::string dumpKeepingNumbers(const nlohmann::json& value, int indent = 2);

}  // namespace vantorel
