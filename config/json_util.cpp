// Depth-limited JSON parsing and overflow-free number conversions.
#include "config/json_util.h"

#include <cmath>
#include <limits>

namespace vantorel {
namespace {

// Scans the text once, outside strings, and reports whether arrays and objects nest
// deeper than the limit. Malformed text is left for the real parser to reject.
bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text) {
  if (nestsTooDeep(text)) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr,
                                               /*allow_exceptions=*/false);
  if (value.is_discarded() || !(value.is_object() || value.is_array())) return std::nullopt;
  return value;
}

std::optional<double> jsonNumber(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
      return static_cast<double>(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return static_cast<double>(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return value.get<double>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? 1.0 : 0.0;
    default:
      return std::nullopt;
  }
}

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

nlohmann::json finiteOrNull(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

std::string dumpCompact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dumpPretty(const nlohmann::json& value) {
  // nlohmann::json keeps object members in a std::map, so keys come out sorted.
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vantorel
