// The upload document's shape, record key sets and value kinds, checked without GoogleTest.
#include "tests/support/document_invariants.h"

#include <cmath>
#include <vector>

#include "base/json.h"
#include "tools/ingest_server/upload_schema.h"

namespace vantorel::test {
namespace {

using Json = nlohmann::json;

using upload_schema::Kind;
using upload_schema::Layout;

bool isInteger(const Json& v) { return v.is_number_integer(); }

bool hasKind(const Json& v, Kind kind) {
  switch (kind) {
    case Kind::kString:
      return v.is_string();
    case Kind::kInteger:
      return isInteger(v);
    case Kind::kIntegerOrNull:
      return isInteger(v) || v.is_null();
    case Kind::kDouble:
      return v.is_number_float();
    case Kind::kDoubleOrNull:
      return v.is_number_float() || v.is_null();
    case Kind::kNull:
      return v.is_null();
  }
  return false;
}

// Walks every value without recursion, so a deep value cannot overflow the stack here.
std::string firstNonFinite(const Json& root) {
  std::vector<const Json*> pending{&root};
  while (!pending.empty()) {
    const Json* v = pending.back();
    pending.pop_back();
    if (v->is_number_float() && !std::isfinite(v->get<double>())) return v->dump();
    if (v->is_structured()) {
      for (const auto& child : *v) pending.push_back(&child);
    }
  }
  return {};
}

std::string recordViolation(const Json& record, const Layout& keys, const std::string& where) {
  if (!record.is_object()) return where + " is not an object";
  if (record.size() != keys.size()) {
    return where + " has " + std::to_string(record.size()) + " keys, not " +
           std::to_string(keys.size()) + ": " + record.dump();
  }
  for (const auto& [key, kind] : keys) {
    auto it = record.find(key);
    if (it == record.end()) return where + " lacks " + std::string(key) + ": " + record.dump();
    if (!hasKind(*it, kind)) {
      return where + "." + std::string(key) + " has the wrong kind: " + it->dump();
    }
  }
  return {};
}

}  // namespace

std::string documentViolation(const Json& document) {
  if (!document.is_object()) return "the document is not an object";
  if (document.size() != 4) return "the document has " + std::to_string(document.size()) + " keys";
  if (!document.contains("timezone") || !document["timezone"].is_string()) {
    return "timezone is missing or not a text";
  }
  const std::pair<const char*, const Layout*> sections[] = {
      {"daily", &upload_schema::dailyLayout()},
      {"sleep", &upload_schema::sleepLayout()},
      {"workouts", &upload_schema::workoutLayout()}};
  for (const auto& [name, keys] : sections) {
    auto it = document.find(name);
    if (it == document.end() || !it->is_array()) return std::string(name) + " is not an array";
    for (std::size_t i = 0; i < it->size(); ++i) {
      const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
      if (auto violation = recordViolation((*it)[i], *keys, where); !violation.empty()) {
        return violation;
      }
    }
  }
  if (auto bad = firstNonFinite(document); !bad.empty()) return "non-finite number " + bad;
  const std::string text = dumpCompact(document);
  auto reparsed = parseJson(text);
  if (!reparsed || *reparsed != document) return "the compact dump does not parse back: " + text;
  return {};
}

}  // namespace vantorel::test
