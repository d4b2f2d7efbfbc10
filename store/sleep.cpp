// Sleep records from sleepSession rows.
#include "store/sleep.h"

#include <array>
#include <map>
#include <optional>
#include <string>

#include "base/iso_time.h"
#include "base/json.h"
#include "base/numbers.h"
#include "store/record_values.h"
#include "store/rows.h"

namespace vantorel {
namespace {

// Whole minutes in each sleep stage.
struct Stages {
  std::int64_t deep = 0;
  std::int64_t light = 0;
  std::int64_t rem = 0;
  std::int64_t awake = 0;
};

// One stage of a parsed stagesJSON object: a number (true/false as 1/0) truncated toward
// zero, 0 when missing or of another kind; nullopt when the number fits no int64.
std::optional<std::int64_t> stageMinutes(const nlohmann::json& stages, const char* key) {
  const auto it = stages.find(key);
  if (it == stages.end()) return 0;
  const std::optional<double> value = jsonNumber(*it);
  if (!value) return 0;
  return truncateToInt64(*value);
}

// The stage minutes of a row's stagesJSON text; nullopt when the cell is not a text, does not
// parse to a JSON object, or holds a stage no int64 can hold. The text comes from another
// program: parseJson bounds its nesting and reads it in one pass.
std::optional<Stages> readStages(const Row& row) {
  const auto cell = row.find("stagesJSON");
  if (cell == row.end() || !cell->second.is_string()) return std::nullopt;
  const std::optional<nlohmann::json> parsed =
      parseJson(cell->second.get_ref<const std::string&>());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto deep = stageMinutes(*parsed, "deep");
  const auto light = stageMinutes(*parsed, "light");
  const auto rem = stageMinutes(*parsed, "rem");
  const auto awake = stageMinutes(*parsed, "awake");
  if (!deep || !light || !rem || !awake) return std::nullopt;
  return Stages{*deep, *light, *rem, *awake};
}

// deep + light + rem; nullopt when the sum overflows.
std::optional<std::int64_t> sleepTotal(const Stages& stages) {
  std::int64_t total = 0;
  if (__builtin_add_overflow(stages.deep, stages.light, &total) ||
      __builtin_add_overflow(total, stages.rem, &total)) {
    return std::nullopt;
  }
  return total;
}

// The record of a session, or nullopt when one of its rounded values fits no int64.
std::optional<nlohmann::json> sleepRecord(const Row& row, const TimeSpan& span,
                                          const std::string& night, const Stages& stages,
                                          std::int64_t total) {
  const std::optional<nlohmann::json> efficiency = roundedOrNull(row, "efficiency");
  const std::optional<nlohmann::json> rhr = roundedOrNull(row, "restingHr");
  const std::optional<nlohmann::json> hrv = roundedOrNull(row, "avgHrv");
  if (!efficiency || !rhr || !hrv) return std::nullopt;
  return nlohmann::json{
      {"id", "local_sleep_" + std::to_string(span.start)},
      {"night", night},
      {"start", isoFromEpoch(span.start)},
      {"end", isoFromEpoch(span.end)},
      {"totalMin", total},
      {"efficiency", efficiency->is_null() ? nlohmann::json(0) : *efficiency},
      {"deepMin", stages.deep},
      {"remMin", stages.rem},
      {"lightMin", stages.light},
      {"awakeMin", stages.awake},
      {"rhr", *rhr},
      {"hrv", *hrv},
  };
}

}  // namespace

nlohmann::json sleepRecords(sqlite3* db, std::int64_t windowStart, const DayCalendar& days) {
  const std::string sql =
      "SELECT startTs, endTs, efficiency, restingHr, avgHrv, stagesJSON FROM sleepSession "
      "WHERE startTs >= " +
      std::to_string(windowStart) + " ORDER BY startTs ASC;";
  // Keyed by night text, so iteration is already night order.
  std::map<std::string, nlohmann::json> nights;
  for (const Row& row : rows(db, sql)) {
    const std::optional<TimeSpan> span = recordSpan(row);
    if (!span) continue;
    const std::optional<Stages> stages = readStages(row);
    if (!stages) continue;
    const std::optional<std::int64_t> total = sleepTotal(*stages);
    if (!total || *total <= 0) continue;
    std::string night = days.dayText(static_cast<double>(span->start));
    // Rows come in ascending start order, so an equal total keeps the earlier session.
    const auto held = nights.find(night);
    if (held != nights.end() && held->second.at("totalMin").get<std::int64_t>() >= *total) continue;
    std::optional<nlohmann::json> record = sleepRecord(row, *span, night, *stages, *total);
    if (!record) continue;
    nights[std::move(night)] = std::move(*record);
  }
  nlohmann::json result = nlohmann::json::array();
  for (auto& [night, record] : nights) result.push_back(std::move(record));
  return result;
}

}  // namespace vantorel
