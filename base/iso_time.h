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

// Civil-date arithmetic of the proleptic Gregorian calendar, shared by the time texts and the
// time-zone rules.
// Days since 1970-01-01 of (year, month 1..12, day 1..31).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
bool isLeapYear(std::int64_t year);
// The number of days of `month` (1..12) in `year`.
unsigned daysInMonth(std::int64_t year, unsigned month);

}  // namespace vantorel
