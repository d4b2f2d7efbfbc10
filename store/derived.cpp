// Percentile resting heart rate and RMSSD over one day's heart-rate and RR-interval rows.
#include "store/derived.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/json_util.h"

namespace vantorel {
namespace {

// A beat that the next one is compared with.
struct ReferenceBeat {
  bool set = false;
  std::int64_t second = 0;
  double intervalMs = 0.0;
};

// t - reference <= gap, without overflowing for times far apart.
bool withinGap(std::int64_t reference, std::int64_t t) {
  if (t <= reference) return true;
  // Both are int64, so the true difference fits uint64 and unsigned subtraction gives it.
  return static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(reference) <=
         static_cast<std::uint64_t>(kMaxBeatGapSeconds);
}

}  // namespace

std::optional<double> restingHrFromSamples(sqlite3* db, std::int64_t start, std::int64_t end) {
  return restingHrFromRows(
      rows(db, "SELECT bpm FROM hrSample WHERE ts >= " + std::to_string(start) + " AND ts < " +
                   std::to_string(end) + " ORDER BY bpm ASC;"));
}

std::optional<double> restingHrFromRows(const std::vector<Row>& samples) {
  const std::size_t n = samples.size();
  if (n < kMinHrSamples) return std::nullopt;
  const auto position = static_cast<std::size_t>(static_cast<double>(n) * kRestingPercentile);
  // NULL bpm sorts first, so a day with many empty samples can land on one: no value then.
  return num(samples[std::min(position, n - 1)], "bpm");
}

std::optional<double> rmssdFromIntervals(sqlite3* db, std::int64_t start, std::int64_t end) {
  return rmssdFromRows(
      rows(db, "SELECT ts, rrMs FROM rrInterval WHERE ts >= " + std::to_string(start) +
                   " AND ts < " + std::to_string(end) + " ORDER BY ts ASC;"));
}

std::optional<double> rmssdFromRows(const std::vector<Row>& intervals) {
  ReferenceBeat reference;
  std::vector<double> squares;
  for (const Row& row : intervals) {
    const std::optional<double> ts = num(row, "ts");
    const std::optional<double> interval = num(row, "rrMs");
    const std::optional<std::int64_t> second = ts ? truncateToInt64(*ts) : std::nullopt;
    if (!second || !interval) continue;
    if (*interval < kMinRrMs || *interval > kMaxRrMs) {
      reference.set = false;
      continue;
    }
    if (reference.set && withinGap(reference.second, *second)) {
      const double difference = *interval - reference.intervalMs;
      squares.push_back(difference * difference);
    }
    reference = ReferenceBeat{true, *second, *interval};
  }
  if (squares.size() < kMinRrDifferences) return std::nullopt;
  double sum = 0.0;
  for (double square : squares) sum += square;  // in the order the differences arose
  return std::sqrt(sum / static_cast<double>(squares.size()));
}

}  // namespace vantorel
