// The two values derived from raw samples, resting heart rate and RMSSD, as one rule each
// that both the per-day plan and the one-pass plan feed.
#pragma once

#ifndef VANTOREL_SAMPLES_PRIVATE
#error "store/samples/ headers are private to store/samples/*.cpp: include store/heart_values.h"
#endif

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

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

// One day's heart-rate samples as "ORDER BY bpm" ranks them: NULLs first, then the numbers
// (integers and reals by value), then texts and blobs. Only the numbers are kept, in any order.
class HeartRateRanks {
 public:
  void addNull() {
    ++rows_;
    ++nulls_;
  }
  void addNumber(double bpm) {
    ++rows_;
    numbers_.push_back(bpm);
  }
  // A text or a blob: ranked after every number.
  void addOther() { ++rows_; }

  // The resting heart rate: the sample at n times kRestingPercentile (truncated, clamped to
  // the last) among the n samples in ascending order; nullopt below kMinHrSamples or when
  // the sample there is not a number. Integers and reals that meet as one double give that
  // double either way, so the value is the row's at that position.
  std::optional<double> restingHr();

 private:
  std::size_t rows_ = 0;
  std::size_t nulls_ = 0;
  std::deque<double> numbers_;  // no reallocation peak while a day fills
};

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

}  // namespace vantorel
