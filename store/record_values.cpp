// Truncation and rounding of row cells for sleep and workout records.
#include "store/record_values.h"

#include "base/numbers.h"

namespace vantorel {

std::optional<TimeSpan> recordSpan(const Row& row) {
  const std::optional<double> start = num(row, "startTs");
  const std::optional<double> end = num(row, "endTs");
  if (!start || !end) return std::nullopt;
  const std::optional<std::int64_t> startSeconds = truncateToInt64(*start);
  const std::optional<std::int64_t> endSeconds = truncateToInt64(*end);
  if (!startSeconds || !endSeconds) return std::nullopt;
  return TimeSpan{*startSeconds, *endSeconds};
}

std::optional<std::int64_t> roundedNumber(const Row& row, const std::string& key) {
  const std::optional<double> value = num(row, key);
  if (!value) return std::nullopt;
  return roundToInt64(*value);
}

std::optional<nlohmann::json> roundedOrNull(const Row& row, const std::string& key) {
  const std::optional<double> value = num(row, key);
  if (!value) return nlohmann::json(nullptr);
  const std::optional<std::int64_t> rounded = roundToInt64(*value);
  if (!rounded) return std::nullopt;
  return nlohmann::json(*rounded);
}

}  // namespace vantorel
