// The heart values of one day: resting heart rate and heart-rate variability from raw samples.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/rows.h"

namespace vantorel {

// Fewest heart-rate samples that give a resting heart rate.
inline constexpr std::size_t kMinHrSamples = 60;
// The resting heart rate is this low percentile of the day's samples.
inline constexpr double kRestingPercentile = 0.05;
// RR intervals outside [kMinRrMs, kMaxRrMs] are artefacts and break the chain of beats.
inline constexpr double kMinRrMs = 300.0;
inline constexpr double kMaxRrMs = 2000.0;
// Largest gap, in whole seconds, between successive beats that still forms a difference.
inline constexpr std::int64_t kMaxBeatGapSeconds = 3;
// Fewest successive differences that give an RMSSD.
inline constexpr std::size_t kMinRrDifferences = 50;

// Where the resting heart rate stands among `n` samples in ascending bpm order: n times
// kRestingPercentile, truncated and clamped to the last. nullopt below kMinHrSamples.
std::optional<std::size_t> restingHrPosition(std::size_t n);

// The RMSSD state over a day's beats, fed in ascending ts order: the reference beat and the
// running sum of squared successive differences. Every derivation of the HRV goes through
// it, so they agree to the last bit.
class RmssdChain {
 public:
  // One row whose ts and rrMs are both numbers. A ts that is not finite or whose whole
  // seconds do not fit int64 is passed over; an interval outside [kMinRrMs, kMaxRrMs]
  // clears the reference; otherwise a beat at most kMaxBeatGapSeconds after the reference
  // adds a difference, and the beat becomes the reference.
  void add(double ts, double intervalMs);
  // The RMSSD (ms), or nullopt with fewer than kMinRrDifferences differences.
  std::optional<double> value() const;

 private:
  bool hasReference_ = false;
  std::int64_t referenceSecond_ = 0;
  double referenceIntervalMs_ = 0.0;
  double sumOfSquares_ = 0.0;  // added in the order the differences arise
  std::size_t differences_ = 0;
};

// The per-day statements: the heart-rate samples and the RR intervals with
// `start` <= ts < `end`, in ascending bpm and ts order.
std::string heartRateQuery(std::int64_t start, std::int64_t end);
std::string rrIntervalQuery(std::int64_t start, std::int64_t end);

// The resting heart rate (bpm) of the heart-rate samples with `start` <= ts < `end`: the
// sample at restingHrPosition among them in ascending bpm order. nullopt when there are too
// few samples, when the sample there has no numeric bpm, or when the table cannot be read. Runs one
// query on `db`; never throws.
std::optional<double> restingHrFromSamples(sqlite3* db, std::int64_t start, std::int64_t end);

// The same derivation over rows already read, which must be in ascending bpm order and
// carry the column "bpm".
std::optional<double> restingHrFromRows(const std::vector<Row>& samples);

// The RMSSD (ms) of the RR intervals with `start` <= ts < `end`, taken in ascending ts
// order, through RmssdChain; a row without numeric ts and rrMs is passed over. nullopt
// when the chain gives none or when the table cannot be read.
// Runs one query on `db`; never throws.
std::optional<double> rmssdFromIntervals(sqlite3* db, std::int64_t start, std::int64_t end);

// The same derivation over rows already read, in ascending ts order, with the columns
// "ts" and "rrMs". A ts that is not finite or whose whole seconds do not fit int64 is
// passed over like a missing one.
std::optional<double> rmssdFromRows(const std::vector<Row>& intervals);

}  // namespace vantorel
