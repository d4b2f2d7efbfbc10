// The upload document's record layouts: every key of each record and the kind of its value.
// Shared by the dev server's check and the tests' invariants, header only, so that a test
// needs none of the server's libraries.
#pragma once

#include <vector>

namespace vantorel::upload_schema {

// The JSON kinds a value may have; integers and doubles apart.
enum class Kind { kString, kDouble, kInteger, kNull, kDoubleOrNull, kIntegerOrNull };

struct Field {
  const char* key;
  Kind kind;
};

using Layout = std::vector<Field>;

inline const Layout& dailyLayout() {
  static const Layout layout = {
      {"day", Kind::kString},
      {"recovery", Kind::kDoubleOrNull},
      {"sleepTotalMin", Kind::kDoubleOrNull},
      {"sleepNeedMin", Kind::kNull},
      {"sleepEfficiency", Kind::kDoubleOrNull},
      {"hrv", Kind::kDoubleOrNull},
      {"rhr", Kind::kDoubleOrNull},
      {"respRate", Kind::kDoubleOrNull},
      {"spo2", Kind::kDoubleOrNull},
      {"skinTemp", Kind::kDoubleOrNull},
      {"strain", Kind::kDoubleOrNull},
      {"stress", Kind::kNull},
      {"resilience", Kind::kNull},
      {"steps", Kind::kIntegerOrNull},
      {"activeKcal", Kind::kIntegerOrNull},
  };
  return layout;
}

inline const Layout& sleepLayout() {
  static const Layout layout = {
      {"id", Kind::kString},        {"night", Kind::kString},      {"start", Kind::kString},
      {"end", Kind::kString},       {"totalMin", Kind::kInteger},  {"efficiency", Kind::kInteger},
      {"deepMin", Kind::kInteger},  {"remMin", Kind::kInteger},    {"lightMin", Kind::kInteger},
      {"awakeMin", Kind::kInteger}, {"rhr", Kind::kIntegerOrNull}, {"hrv", Kind::kIntegerOrNull},
  };
  return layout;
}

inline const Layout& workoutLayout() {
  static const Layout layout = {
      {"id", Kind::kString},     {"sport", Kind::kString},  {"start", Kind::kString},
      {"end", Kind::kString},    {"strain", Kind::kDouble}, {"avgHr", Kind::kInteger},
      {"maxHr", Kind::kInteger}, {"kcal", Kind::kInteger},  {"distanceM", Kind::kIntegerOrNull},
  };
  return layout;
}

}  // namespace vantorel::upload_schema
