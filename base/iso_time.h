// The ISO-8601 UTC time form used in the configuration and in sleep and workout records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantorel {

// `epochSeconds` as "yyyy-MM-ddTHH:mm:ssZ" in UTC (proleptic Gregorian calendar).
std::string isoFromEpoch(std::int64_t epochSeconds);

// The current time in the form of isoFromEpoch.
std::string isoNow();

// Parses exactly the form isoFromEpoch writes for years 0000-9999; anything else
// (fractions, offsets, out-of-range fields) gives nullopt.
std::optional<std::int64_t> parseIso(const std::string& text);

}  // namespace vantorel
