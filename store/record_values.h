// Row cells turned into the whole numbers of sleep and workout records.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/rows.h"

namespace vantorel {

// A session's start and end as whole epoch seconds.
struct TimeSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The `startTs` and `endTs` cells truncated toward zero. nullopt when either is not a number,
// or is infinite or outside the int64 range: such a row cannot give a record.
std::optional<TimeSpan> recordSpan(const Row& row);

// The cell under `key` rounded to the nearest whole number, halves away from zero. nullopt
// when the cell is not a number or the rounded value is infinite or outside the int64 range.
std::optional<std::int64_t> roundedNumber(const Row& row, const std::string& key);

// For a record's optional whole number: the cell under `key` rounded as by roundedNumber as a
// JSON integer, or JSON null when the cell is not a number. nullopt when the cell is a number
// that no int64 can hold after rounding, which makes the whole row unusable.
std::optional<nlohmann::json> roundedOrNull(const Row& row, const std::string& key);

}  // namespace vantorel
