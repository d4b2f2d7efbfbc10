// The percentile resting heart rate and the RMSSD chain.
#include "store/samples/derivations.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"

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

std::optional<double> HeartRateRanks::restingHr() {
  if (rows_ < kMinHrSamples) return std::nullopt;
  const std::size_t position = std::min(
      static_cast<std::size_t>(static_cast<double>(rows_) * kRestingPercentile), rows_ - 1);
  // NULL bpm sorts first, so a day with many empty samples can land on one: no value then.
  if (position < nulls_) return std::nullopt;
  const std::size_t rank = position - nulls_;
  if (rank >= numbers_.size()) return std::nullopt;  // a text or blob bpm
  auto nth = numbers_.begin() + static_cast<std::ptrdiff_t>(rank);
  std::nth_element(numbers_.begin(), nth, numbers_.end());
  return *nth;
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
