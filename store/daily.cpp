// Daily records from dailyMetric rows, completed from raw samples.
#include "store/daily.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/numbers.h"
#include "store/heart_values.h"

namespace vantorel {
namespace {

// The columns a lower-priority row may fill, in the order they are filled.
const char* const kMergeColumns[] = {"totalSleepMin", "efficiency", "restingHr",    "avgHrv",
                                     "recovery",      "strain",     "spo2Pct",      "skinTempDevC",
                                     "respRateBpm",   "steps",      "activeKcalEst"};

// A skin temperature deviation beyond this many degrees is not sent.
constexpr double kMaxSkinTempDeviation = 10.0;

// The window's day texts hold only digits and hyphens, so they stand in the SQL as they are.
std::string dailyMetricQuery(const std::string& firstDay, const std::string& lastDay) {
  return "SELECT deviceId, day, totalSleepMin, efficiency, deepMin, remMin, lightMin,\n"
         "       restingHr, avgHrv, recovery, strain, spo2Pct, skinTempDevC,\n"
         "       respRateBpm, steps, activeKcalEst\n"
         "FROM dailyMetric\n"
         "WHERE day >= '" +
         firstDay + "' AND day <= '" + lastDay + "'\nORDER BY day ASC;";
}

bool holdsNull(const Row& row, const char* column) {
  auto it = row.find(column);
  return it == row.end() || it->second.is_null();
}

// Copies into `merged` each merge column that it lacks and `row` has. A text counts as a
// value here: it fills the gap (and later reads as absent).
void fillGaps(Row& merged, const Row& row) {
  for (const char* column : kMergeColumns) {
    if (holdsNull(merged, column) && !holdsNull(row, column)) merged[column] = row.at(column);
  }
}

// The merged row of each day: the highest-priority device's row is the base, and later rows
// only fill columns that are still null. Rows of equal priority keep the query's order.
std::map<std::string, Row> mergedRowsByDay(std::vector<Row> metrics) {
  std::stable_sort(metrics.begin(), metrics.end(), [](const Row& a, const Row& b) {
    return devicePriority(a) < devicePriority(b);
  });
  std::map<std::string, Row> byDay;
  for (const Row& row : metrics) {
    auto day = row.find("day");
    if (day == row.end() || !day->second.is_string()) continue;
    auto [slot, inserted] = byDay.try_emplace(day->second.get<std::string>(), row);
    if (!inserted) fillGaps(slot->second, row);
  }
  return byDay;
}

// What a day's record is made of, each read once from the merged row or the samples.
struct DayValues {
  std::optional<double> recovery, sleepTotal, efficiency, hrv, rhr, respRate, spo2, skinTemp,
      strain, steps, activeKcal;
};

bool positive(const std::optional<double>& value) { return value && *value > 0; }

// Only these say that the day was worn; efficiency, skin temperature and steps alone do not.
// For the heart-rate values presence counts, even at 0 or below.
bool hasData(const DayValues& v) {
  return positive(v.recovery) || positive(v.sleepTotal) || v.rhr || v.hrv || positive(v.strain) ||
         v.activeKcal || v.spo2 || v.respRate;
}

// Doubles that overflowed to infinity (or were stored as such) have no JSON form.
nlohmann::json roundedPositive(const std::optional<double>& value) {
  if (!positive(value)) return nullptr;
  return finiteOrNull(std::round(*value));
}

nlohmann::json twoDecimals(double value) { return finiteOrNull(std::round(value * 100) / 100); }

nlohmann::json asRead(const std::optional<double>& value) {
  return value ? finiteOrNull(*value) : nullptr;
}

nlohmann::json integerOrNull(const std::optional<std::int64_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json dailyRecord(const std::string& day, const DayValues& v) {
  const bool skinTempValid = v.skinTemp && std::fabs(*v.skinTemp) <= kMaxSkinTempDeviation;
  return {
      {"day", day},
      {"recovery", roundedPositive(v.recovery)},
      {"sleepTotalMin", roundedPositive(v.sleepTotal)},
      {"sleepNeedMin", nullptr},
      {"sleepEfficiency", roundedPositive(v.efficiency)},
      {"hrv", roundedPositive(v.hrv)},
      {"rhr", roundedPositive(v.rhr)},
      {"respRate", asRead(v.respRate)},
      {"spo2", asRead(v.spo2)},
      {"skinTemp", skinTempValid ? twoDecimals(*v.skinTemp) : nullptr},
      {"strain", positive(v.strain) ? twoDecimals(*v.strain * kStrainScale) : nullptr},
      {"stress", nullptr},
      {"resilience", nullptr},
      // An SQLite real can be infinite or beyond int64; such a count has no integer form.
      {"steps", integerOrNull(v.steps ? truncateToInt64(*v.steps) : std::nullopt)},
      {"activeKcal", integerOrNull(v.activeKcal ? roundToInt64(*v.activeKcal) : std::nullopt)},
  };
}

DayValues dayValues(const Row& merged, const SampleValues& samples) {
  DayValues v;
  v.rhr = num(merged, "restingHr");
  if (!v.rhr) v.rhr = samples.rhr;
  v.hrv = num(merged, "avgHrv");
  if (!v.hrv) v.hrv = samples.hrv;
  v.strain = num(merged, "strain");
  v.recovery = num(merged, "recovery");
  v.sleepTotal = num(merged, "totalSleepMin");
  v.efficiency = num(merged, "efficiency");
  v.activeKcal = num(merged, "activeKcalEst");
  v.spo2 = num(merged, "spo2Pct");
  v.respRate = num(merged, "respRateBpm");
  v.skinTemp = num(merged, "skinTempDevC");
  v.steps = num(merged, "steps");
  return v;
}

// One read of each sample table for the days that need it; heart rate first, so that its
// rows are gone before the RR intervals are read.
std::vector<SampleValues> samplesInOnePass(sqlite3* db, const std::vector<WindowDay>& window,
                                           const SampleGaps& gaps) {
  std::vector<SampleValues> samples(window.size());
  {
    const std::vector<std::optional<double>> rhr = restingHrByDay(db, window, gaps.rhr);
    for (std::size_t i = 0; i < window.size(); ++i) samples[i].rhr = rhr[i];
  }
  const std::vector<std::optional<double>> hrv = rmssdByDay(db, window, gaps.hrv);
  for (std::size_t i = 0; i < window.size(); ++i) samples[i].hrv = hrv[i];
  return samples;
}

}  // namespace

nlohmann::json dailyRecordsFrom(sqlite3* db, const std::vector<WindowDay>& window,
                                SampleSource sampleSource) {
  nlohmann::json records = nlohmann::json::array();
  if (window.empty()) return records;
  const std::map<std::string, Row> byDay =
      mergedRowsByDay(rows(db, dailyMetricQuery(window.front().day, window.back().day)));
  const Row noRow;
  std::vector<const Row*> merged;
  SampleGaps gaps;
  for (const WindowDay& day : window) {
    auto found = byDay.find(day.day);
    merged.push_back(found == byDay.end() ? &noRow : &found->second);
    gaps.rhr.push_back(!num(*merged.back(), "restingHr"));
    gaps.hrv.push_back(!num(*merged.back(), "avgHrv"));
  }
  const std::vector<SampleValues> samples = sampleSource(db, window, gaps);
  for (std::size_t i = 0; i < window.size(); ++i) {
    const DayValues values = dayValues(*merged[i], samples[i]);
    if (hasData(values)) records.push_back(dailyRecord(window[i].day, values));
  }
  return records;
}

int devicePriority(const Row& row) {
  auto it = row.find("deviceId");
  if (it == row.end() || !it->second.is_string()) return 2;
  const auto& id = it->second.get_ref<const std::string&>();
  if (id == "my-kordo") return 0;
  if (id == "my-kordo-vesk") return 1;
  return 2;
}

nlohmann::json dailyRecords(sqlite3* db, const std::vector<WindowDay>& window) {
  return dailyRecordsFrom(db, window, samplesInOnePass);
}

}  // namespace vantorel
