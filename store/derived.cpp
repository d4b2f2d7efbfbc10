// Percentile resting heart rate and RMSSD over one day's heart-rate and RR-interval rows.
#include "store/derived.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/json_util.h"

namespace vantorel {
namespace {

// t - reference <= gap, without overflowing for times far apart.
bool withinGap(std::int64_t reference, std::int64_t t) {
  if (t <= reference) return true;
  // Both are int64, so the true difference fits uint64 and unsigned subtraction gives it.
  return static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(reference) <=
         static_cast<std::uint64_t>(kMaxBeatGapSeconds);
}

}  // namespace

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

std::optional<std::size_t> restingHrPosition(std::size_t n) {
  if (n < kMinHrSamples) return std::nullopt;
  const auto position = static_cast<std::size_t>(static_cast<double>(n) * kRestingPercentile);
  return std::min(position, n - 1);
}

std::optional<double> restingHrFromRows(const std::vector<Row>& samples) {
  const std::optional<std::size_t> position = restingHrPosition(samples.size());
  if (!position) return std::nullopt;
  // NULL bpm sorts first, so a day with many empty samples can land on one: no value then.
  return num(samples[*position], "bpm");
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

void RmssdChain::add(double ts, double intervalMs) {
  const std::optional<std::int64_t> second = truncateToInt64(ts);
  if (!second) return;
  if (intervalMs < kMinRrMs || intervalMs > kMaxRrMs) {
    hasReference_ = false;
    return;
  }
  if (hasReference_ && withinGap(referenceSecond_, *second)) {
    const double difference = intervalMs - referenceIntervalMs_;
    sumOfSquares_ += difference * difference;
    ++differences_;
  }
  hasReference_ = true;
  referenceSecond_ = *second;
  referenceIntervalMs_ = intervalMs;
}

std::optional<double> RmssdChain::value() const {
  if (differences_ < kMinRrDifferences) return std::nullopt;
  return std::sqrt(sumOfSquares_ / static_cast<double>(differences_));
}

}  // namespace vantorel
