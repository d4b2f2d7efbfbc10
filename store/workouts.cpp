// Workout records from workout rows.
#include "store/workouts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/iso_time.h"
#include "store/daily.h"
#include "store/record_values.h"
#include "store/rows.h"

namespace vantorel {
namespace {

// The recorder's strain rescaled as the daily strain is, capped at the scale's top (where
// 100 lands); nullopt for NaN, which has no place on the scale. The comparison form sends
// -0.0 as 0.
std::optional<double> scaledStrain(double strain) {
  if (std::isnan(strain)) return std::nullopt;
  constexpr double kTop = 100.0 * kStrainScale;
  const double scaled = strain * kStrainScale;
  return scaled > 0.0 ? std::min(scaled, kTop) : 0.0;
}

// The `sport` cell when it is a text (the empty text included), else "Activity".
std::string sportName(const Row& row) {
  const auto it = row.find("sport");
  if (it != row.end() && it->second.is_string()) return it->second.get<std::string>();
  return "Activity";
}

// The record of a row, or nullopt when a required value is absent or a whole number fits
// no int64.
std::optional<nlohmann::json> workoutRecord(const Row& row) {
  const std::optional<TimeSpan> span = recordSpan(row);
  if (!span) return std::nullopt;
  const std::optional<std::int64_t> kcal = roundedNumber(row, "energyKcal");
  const std::optional<std::int64_t> avgHr = roundedNumber(row, "avgHr");
  const std::optional<std::int64_t> maxHr = roundedNumber(row, "maxHr");
  const std::optional<double> strain = num(row, "strain");
  if (!kcal || !avgHr || !maxHr || !strain) return std::nullopt;
  const std::optional<double> scaled = scaledStrain(*strain);
  const std::optional<nlohmann::json> distance = roundedOrNull(row, "distanceM");
  if (!scaled || !distance) return std::nullopt;
  return nlohmann::json{
      {"id", "local_workout_" + std::to_string(span->start)},
      {"sport", sportName(row)},
      {"start", isoFromEpoch(span->start)},
      {"end", isoFromEpoch(span->end)},
      {"strain", *scaled},
      {"avgHr", *avgHr},
      {"maxHr", *maxHr},
      {"kcal", *kcal},
      {"distanceM", *distance},
  };
}

}  // namespace

nlohmann::json workoutRecords(sqlite3* db, std::int64_t windowStart) {
  const std::string sql =
      "SELECT startTs, endTs, sport, energyKcal, avgHr, maxHr, strain, distanceM FROM workout "
      "WHERE startTs >= " +
      std::to_string(windowStart) + " ORDER BY startTs ASC;";
  nlohmann::json result = nlohmann::json::array();
  for (const Row& row : rows(db, sql)) {
    if (std::optional<nlohmann::json> record = workoutRecord(row)) {
      result.push_back(std::move(*record));
    }
  }
  return result;
}

}  // namespace vantorel
