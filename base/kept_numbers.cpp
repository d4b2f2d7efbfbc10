// Kept numbers: a pre-scan that finds them, binary values that hold them, a dumper that
// writes them back.
#include "base/kept_numbers.h"

#include <cmath>
#include <vector>

#include "base/json.h"
#include "base/json_scan.h"

namespace vantorel {
namespace {

using Json = nlohmann::json;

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
  const std::optional<JsonNumberShape> shape = jsonNumberShape(token);
  if (!shape) return false;  // not a number: the parser rejects the text
  if (shape->integer) return beyond64Bits(token);
  return beyondDoubleRange(token);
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
Json parseKeeping(std::string_view text, const std::vector<JsonNumberToken>& kept) {
  std::string patched;
  std::size_t from = 0;
  for (const JsonNumberToken& number : kept) {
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

std::string dumpKept(const Json& value, int indent) {
  if (!holdsKeptNumber(value)) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
  }
  std::string out;
  dumpKeeping(out, value, indent, 0);
  return out;
}

}  // namespace

std::optional<nlohmann::json> parseKeepingNumbers(std::string_view text) {
  std::vector<JsonNumberToken> kept;
  const bool usable = scanJsonText(text, [&](const JsonNumberToken& number) {
    if (mustBeKept(text.substr(number.offset, number.length))) kept.push_back(number);
  });
  if (!usable) return std::nullopt;
  if (kept.empty()) return parseJson(text);
  Json value = parseKeeping(text, kept);
  if (value.is_discarded() || !(value.is_object() || value.is_array())) return std::nullopt;
  return value;
}

std::optional<double> keptNumberValue(const nlohmann::json& value) {
  if (const auto kept = keptNumberText(value)) {
    // The library reads an integer beyond 64 bits as a double and fails beyond the range.
    const Json approximate = Json::parse(*kept, nullptr, /*allow_exceptions=*/false);
    if (!approximate.is_discarded()) return approximate.get<double>();
    return kept->front() == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return jsonNumber(value);
}

std::string dumpKeepingNumbers(const nlohmann::json& value, int indent) {
  return dumpKept(value, indent);
}

}  // namespace vantorel
