// The per-day sample queries and their rows handed to the derivations.
#include "store/samples/per_day.h"

#include <string>

#include "store/heart_values.h"
#include "store/rows.h"
#include "store/samples/derivations.h"

namespace vantorel {

std::string heartRateQuery(std::int64_t start, std::int64_t end) {
  return "SELECT bpm FROM hrSample WHERE ts >= " + std::to_string(start) + " AND ts < " +
         std::to_string(end) + " ORDER BY bpm ASC;";
}

std::string rrIntervalQuery(std::int64_t start, std::int64_t end) {
  return "SELECT ts, rrMs FROM rrInterval WHERE ts >= " + std::to_string(start) + " AND ts < " +
         std::to_string(end) + " ORDER BY ts ASC;";
}

std::optional<double> restingHrFromSamples(sqlite3* db, std::int64_t start, std::int64_t end) {
  return restingHrFromRows(rows(db, heartRateQuery(start, end)));
}

std::optional<double> restingHrFromRows(const std::vector<Row>& samples) {
  HeartRateRanks ranks;
  bool pastNulls = false;
  for (const Row& row : samples) {
    if (const std::optional<double> bpm = num(row, "bpm")) {
      ranks.addNumber(*bpm);
      pastNulls = true;
      continue;
    }
    const auto cell = row.find("bpm");
    // A null cell before any other is a NULL; after numbers or texts it is a blob, which
    // rows() reads as null and the sort puts last.
    if (!pastNulls && (cell == row.end() || cell->second.is_null())) {
      ranks.addNull();
    } else {
      ranks.addOther();
      pastNulls = true;
    }
  }
  return ranks.restingHr();
}

std::optional<double> rmssdFromIntervals(sqlite3* db, std::int64_t start, std::int64_t end) {
  return rmssdFromRows(rows(db, rrIntervalQuery(start, end)));
}

std::optional<double> rmssdFromRows(const std::vector<Row>& intervals) {
  RmssdChain chain;
  for (const Row& row : intervals) {
    const std::optional<double> ts = num(row, "ts");
    const std::optional<double> interval = num(row, "rrMs");
    if (ts && interval) chain.add(*ts, *interval);
  }
  return chain.value();
}

}  // namespace vantorel
