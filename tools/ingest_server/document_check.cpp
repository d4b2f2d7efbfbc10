// Checks an upload document against the record layouts the helper sends.
#include "tools/ingest_server/document_check.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "tools/ingest_server/upload_schema.h"

namespace vantorel::devserver {
namespace {

using nlohmann::json;

using upload_schema::dailyLayout;
using upload_schema::Field;
using upload_schema::Kind;
using upload_schema::Layout;
using upload_schema::sleepLayout;
using upload_schema::workoutLayout;

// The JSON type of `value` in the words of the messages; integers and doubles apart.
std::string typeWord(const json& value) {
  if (value.is_number_float()) return "a double";
  if (value.is_number_integer()) return "an integer";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

// A signed 64-bit integer: the parser keeps non-negative integers unsigned.
bool isInt64(const json& value) {
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>() <=
           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  return value.is_number_integer();
}

bool matches(const json& value, Kind kind) {
  switch (kind) {
    case Kind::kString:
      return value.is_string();
    case Kind::kDouble:
      return value.is_number_float();
    case Kind::kInteger:
      return isInt64(value);
    case Kind::kNull:
      return value.is_null();
    case Kind::kDoubleOrNull:
      return value.is_null() || value.is_number_float();
    case Kind::kIntegerOrNull:
      return value.is_null() || isInt64(value);
  }
  return false;
}

const char* kindWords(Kind kind) {
  switch (kind) {
    case Kind::kString:
      return "a string";
    case Kind::kDouble:
      return "a double";
    case Kind::kInteger:
      return "a signed 64-bit integer";
    case Kind::kNull:
      return "null";
    case Kind::kDoubleOrNull:
      return "a double or null";
    case Kind::kIntegerOrNull:
      return "a signed 64-bit integer or null";
  }
  return "";
}

std::optional<std::string> recordProblem(const json& record, const Layout& layout,
                                         const std::string& where) {
  if (!record.is_object()) return where + " must be an object, not " + typeWord(record);
  for (const Field& field : layout) {
    if (!record.contains(field.key)) return where + ": missing key \"" + field.key + "\"";
  }
  for (const auto& [key, value] : record.items()) {
    bool known = false;
    for (const Field& field : layout) known = known || key == field.key;
    if (!known) return where + ": unexpected key \"" + key + "\"";
  }
  for (const Field& field : layout) {
    const json& value = record.at(field.key);
    if (!matches(value, field.kind)) {
      return where + "." + field.key + " must be " + kindWords(field.kind) + ", not " +
             typeWord(value);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> documentProblem(const json& document) {
  if (!document.is_object()) return "the document must be an object, not " + typeWord(document);
  const std::pair<const char*, const Layout*> sections[] = {
      {"daily", &dailyLayout()}, {"sleep", &sleepLayout()}, {"workouts", &workoutLayout()}};
  for (const char* key : {"daily", "sleep", "workouts", "timezone"}) {
    if (!document.contains(key)) return std::string("missing key \"") + key + "\"";
  }
  for (const auto& [key, value] : document.items()) {
    if (key != "daily" && key != "sleep" && key != "workouts" && key != "timezone") {
      return "unexpected key \"" + key + "\"";
    }
  }
  if (!document["timezone"].is_string()) {
    return "timezone must be a string, not " + typeWord(document["timezone"]);
  }
  for (const auto& [name, layout] : sections) {
    const json& list = document[name];
    if (!list.is_array()) return std::string(name) + " must be an array, not " + typeWord(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
      if (auto problem = recordProblem(list[i], *layout, where)) return problem;
    }
  }
  return std::nullopt;
}

}  // namespace vantorel::devserver
