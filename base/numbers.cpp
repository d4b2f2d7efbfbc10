// Overflow-free conversions from double to int64.
#include "base/numbers.h"

#include <cmath>
#include <limits>

namespace vantorel {

std::int64_t saturatingTruncate(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; every double below it truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> truncateToInt64(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double t = std::trunc(value);
  if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> roundToInt64(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return truncateToInt64(std::round(value));
}

}  // namespace vantorel
