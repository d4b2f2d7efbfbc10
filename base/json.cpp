// Depth-limited JSON parsing, JSON numbers without undefined behaviour, and JSON text.
#include "base/json.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "base/json_scan.h"
#include "base/numbers.h"

namespace vantorel {
namespace {

using Json = nlohmann::json;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNumberCharacter(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

std::optional<JsonNumberShape> jsonNumberShape(std::string_view token) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    return i - from;
  };
  if (i < token.size() && token[i] == '-') ++i;
  const std::size_t intStart = i;
  const std::size_t intDigits = digits();
  if (intDigits == 0 || (intDigits > 1 && token[intStart] == '0')) return std::nullopt;
  JsonNumberShape shape{true, static_cast<std::int64_t>(intDigits)};
  if (i < token.size() && token[i] == '.') {
    ++i;
    shape.integer = false;
    if (digits() == 0) return std::nullopt;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    shape.integer = false;
    const bool negative = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    const std::size_t from = i;
    std::int64_t exponent = 0;  // capped: far beyond every double's exponent already
    for (; i < token.size() && isDigit(token[i]); ++i) {
      exponent = std::min<std::int64_t>(exponent * 10 + (token[i] - '0'), 1000000);
    }
    if (i == from) return std::nullopt;
    shape.magnitude += negative ? -exponent : exponent;
  }
  if (i != token.size()) return std::nullopt;
  return shape;
}

bool beyondDoubleRange(std::string_view token) {
  const std::optional<JsonNumberShape> shape = jsonNumberShape(token);
  if (!shape || shape->magnitude <= 308) return false;  // below 10^308, which a double holds
  // Near the edge only the library's own conversion can tell.
  return Json::parse(token, nullptr, /*allow_exceptions=*/false).is_discarded();
}

bool scanJsonText(std::string_view text,
                  const std::function<void(const JsonNumberToken&)>& onNumber) {
  int depth = 0;
  std::size_t numbers = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') return false;
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == '-' || isDigit(c)) {
      // In valid JSON each such run is one number token, the parser's numbers in order.
      std::size_t end = i;
      while (end < text.size() && isNumberCharacter(text[end])) ++end;
      if (onNumber) onNumber({numbers, i, end - i});
      ++numbers;
      i = end - 1;
    }
  }
  return true;
}

namespace {

// `text` with every number beyond the double range written as the largest double of its
// sign; nullopt when it holds none.
std::optional<std::string> clampedToDoubleRange(std::string_view text) {
  std::string clamped;
  std::size_t from = 0;
  scanJsonText(text, [&](const JsonNumberToken& number) {
    const std::string_view token = text.substr(number.offset, number.length);
    if (!beyondDoubleRange(token)) return;
    clamped.append(text.substr(from, number.offset - from))
        .append(token.front() == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308");
    from = number.offset + number.length;
  });
  if (from == 0) return std::nullopt;
  return clamped.append(text.substr(from));
}

std::string dump(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text) {
  if (!scanJsonText(text)) return std::nullopt;
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    // The library refuses the whole text for one number beyond its range.
    if (const auto clamped = clampedToDoubleRange(text)) {
      value = Json::parse(*clamped, nullptr, /*allow_exceptions=*/false);
    }
  }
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

std::optional<std::int64_t> saturatingInteger(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(unsignedValue, kMax));
  }
  const std::optional<double> number = jsonNumber(value);
  if (!number) return std::nullopt;
  return saturatingTruncate(*number);
}

nlohmann::json finiteOrNull(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

std::string dumpCompact(const nlohmann::json& value) { return dump(value, -1); }

std::string dumpPretty(const nlohmann::json& value) {
  // nlohmann::json keeps object members in a std::map, so keys come out sorted.
  return dump(value, 2);
}

}  // namespace vantorel
