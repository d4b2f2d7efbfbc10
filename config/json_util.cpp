// Depth-limited JSON parsing that keeps every number, and overflow-free number conversions.
#include "config/json_util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vantorel {
namespace {

using Json = nlohmann::json;

// A number token of the text that nlohmann::json cannot hold as written.
struct KeptNumber {
  std::size_t ordinal;  // its place among all number tokens of the text, from 0
  std::size_t offset;
  std::size_t length;
};

// What one pass over the text finds outside strings.
struct TextScan {
  bool usable = true;  // false for a NUL byte, or nesting deeper than kMaxJsonDepth
  std::vector<KeptNumber> kept;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNumberCharacter(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// What the digits of a JSON number token say about its value.
struct NumberShape {
  bool integer = true;         // no fraction and no exponent
  std::int64_t magnitude = 0;  // the value lies below 10^magnitude
};

// The shape of `token`; nullopt when it does not follow JSON's number grammar.
std::optional<NumberShape> numberShape(std::string_view token) {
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
  NumberShape shape{true, static_cast<std::int64_t>(intDigits)};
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

// Whether an integer token lies outside both the int64 and the uint64 range. JSON
// integers have no leading zeros, so the digit count decides unless it ties.
bool beyond64Bits(std::string_view token) {
  const bool negative = token.front() == '-';
  const std::string_view digits = negative ? token.substr(1) : token;
  const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
  return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

// Whether `token` is a JSON number that nlohmann::json would not hold as written: an
// integer beyond 64 bits becomes a double, and a number beyond the double range fails the
// whole parse.
bool mustBeKept(std::string_view token) {
  const std::optional<NumberShape> shape = numberShape(token);
  if (!shape) return false;  // not a number: the parser rejects the text
  if (shape->integer) return beyond64Bits(token);
  if (shape->magnitude <= 308) return false;  // below 10^308, which a double holds
  // Near the edge only the library's own conversion can tell.
  return Json::parse(token, nullptr, /*allow_exceptions=*/false).is_discarded();
}

// Scans the text once. Outside strings it measures the nesting of arrays and objects and
// finds the numbers to keep; malformed text is left for the real parser to reject.
TextScan scanText(std::string_view text) {
  TextScan scan;
  int depth = 0;
  std::size_t numbers = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The parser would take a NUL as the end of the text and accept what came before.
    if (c == '\0') return {false, {}};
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
      if (++depth > kMaxJsonDepth) return {false, {}};
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == '-' || isDigit(c)) {
      // In valid JSON each such run is one number token, the parser's numbers in order.
      std::size_t end = i;
      while (end < text.size() && isNumberCharacter(text[end])) ++end;
      if (mustBeKept(text.substr(i, end - i))) scan.kept.push_back({numbers, i, end - i});
      ++numbers;
      i = end - 1;
    }
  }
  return scan;
}

Json keptNumber(std::string_view token) {
  return Json::binary(Json::binary_t::container_type(token.begin(), token.end()),
                      kKeptNumberSubtype);
}

std::optional<std::string_view> keptNumberText(const Json& value) {
  if (!value.is_binary()) return std::nullopt;
  const Json::binary_t& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kKeptNumberSubtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Parses text that holds numbers to keep. Each stands as a plain 0 in the text that the
// library parses, so that it neither fails the parse nor turns into a double, and the
// callback, which sees the numbers in text order, puts the kept text in its place.
Json parseKeeping(std::string_view text, const std::vector<KeptNumber>& kept) {
  std::string patched;
  std::size_t from = 0;
  for (const KeptNumber& number : kept) {
    patched.append(text.substr(from, number.offset - from)).append("0");
    from = number.offset + number.length;
  }
  patched.append(text.substr(from));
  std::size_t ordinal = 0;
  auto next = kept.begin();
  auto restore = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event != Json::parse_event_t::value || !parsed.is_number()) return true;
    if (next != kept.end() && next->ordinal == ordinal) {
      parsed = keptNumber(text.substr(next->offset, next->length));
      ++next;
    }
    ++ordinal;
    return true;
  };
  return Json::parse(patched, restore, /*allow_exceptions=*/false);
}

bool holdsKeptNumber(const Json& value) {
  if (keptNumberText(value)) return true;
  if (!value.is_structured()) return false;
  for (const Json& child : value) {
    if (holdsKeptNumber(child)) return true;
  }
  return false;
}

std::string dumpScalar(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void breakLine(std::string& out, int indent, int level) {
  if (indent < 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent * level), ' ');
}

// The library's own layout (indent < 0: compact), with kept numbers written as their text.
void dumpKeeping(std::string& out, const Json& value, int indent, int level) {
  if (const auto kept = keptNumberText(value)) {
    out += *kept;
    return;
  }
  if (!value.is_structured() || value.empty()) {
    out += dumpScalar(value);
    return;
  }
  const bool object = value.is_object();
  out += object ? '{' : '[';
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it != value.begin()) out += ',';
    breakLine(out, indent, level + 1);
    if (object) out += dumpScalar(it.key()) + (indent < 0 ? ":" : ": ");
    dumpKeeping(out, *it, indent, level + 1);
  }
  breakLine(out, indent, level);
  out += object ? '}' : ']';
}

std::string dump(const Json& value, int indent) {
  if (!holdsKeptNumber(value)) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
  }
  std::string out;
  dumpKeeping(out, value, indent, 0);
  return out;
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text) {
  const TextScan scan = scanText(text);
  if (!scan.usable) return std::nullopt;
  Json value = scan.kept.empty()
                   ? Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false)
                   : parseKeeping(text, scan.kept);
  if (value.is_discarded() || !(value.is_object() || value.is_array())) return std::nullopt;
  return value;
}

std::optional<double> jsonNumber(const nlohmann::json& value) {
  if (const auto kept = keptNumberText(value)) {
    // The library reads an integer beyond 64 bits as a double and fails beyond the range.
    const Json approximate = Json::parse(*kept, nullptr, /*allow_exceptions=*/false);
    if (!approximate.is_discarded()) return approximate.get<double>();
    return kept->front() == '-' ? -HUGE_VAL : HUGE_VAL;
  }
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

std::string dumpCompact(const nlohmann::json& value) { return dump(value, -1); }

std::string dumpPretty(const nlohmann::json& value) {
  // nlohmann::json keeps object members in a std::map, so keys come out sorted.
  return dump(value, 2);
}

}  // namespace vantorel
