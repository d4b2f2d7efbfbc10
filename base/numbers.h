// Conversions from double to int64 that never overflow.
#pragma once

#include <cstdint>
#include <optional>

namespace vantorel {

// Truncates toward zero into the int64 range: values beyond it saturate, NaN gives 0.
std::int64_t saturatingTruncate(double value);

// Truncates toward zero; nullopt when the value is not finite or the result does not fit.
std::optional<std::int64_t> truncateToInt64(double value);

// Rounds to nearest with halves away from zero; nullopt when the result does not fit.
std::optional<std::int64_t> roundToInt64(double value);

}  // namespace vantorel
