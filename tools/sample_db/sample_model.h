// The made-up recorder data of the sample database: a plan of days, nights and workouts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zone/day_calendar.h"

namespace vantorel::sample {

// A small deterministic generator (SplitMix64): the same seed gives the same numbers on
// every machine, unlike the standard library's distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();                         // [0, 1)
  double between(double low, double high);  // [low, high)
  bool chance(double probability);
  double normal();  // mean 0, deviation 1

 private:
  std::uint64_t state_;
};

// A seed for one calendar day, so a day's data does not depend on how many days are made.
std::uint64_t daySeed(std::uint64_t seed, std::int64_t civilDay, std::uint64_t stream);

// Days since 1970-01-01 of a "yyyy-MM-dd" text; 0 for anything else.
std::int64_t civilDayNumber(const std::string& day);

struct SleepPlan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool nap = false;
  std::optional<double> efficiency, restingHr, avgHrv;
  int deep = 0, light = 0, rem = 0, awake = 0;  // minutes
  double heartRate = 55;                        // the heart rate the samples centre on while asleep
  double rmssd = 45;                            // the beat-to-beat variability of the RR intervals
};

struct WorkoutPlan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::optional<std::string> sport;
  double energyKcal = 0, avgHr = 0, maxHr = 0, strain = 0;
  std::optional<double> distanceM;
};

// One dailyMetric row; an absent value is written as NULL.
struct DailyRow {
  std::string deviceId;
  std::optional<double> totalSleepMin, efficiency, deepMin, remMin, lightMin, restingHr, avgHrv,
      recovery, strain, spo2Pct, skinTempDevC, respRateBpm, activeKcalEst;
  std::optional<std::int64_t> steps;
};

struct DayPlan {
  WindowDay day;
  std::vector<DailyRow> rows;     // in insertion order
  std::vector<SleepPlan> sleeps;  // sessions that start on this day
  std::vector<WorkoutPlan> workouts;
  std::int64_t gapStart = 0, gapEnd = 0;  // the wearable is off the wrist (charging)
};

// The `count` calendar days that end with the day of `nowSeconds`, oldest first.
std::vector<WindowDay> lastDays(const DayCalendar& calendar, double nowSeconds, int count);

// The plan of one day. `previousNight` is the sleep that started the evening before (the
// day's sleep totals come from it). Which devices report and which of their columns are
// NULL follows the weekday-like cycle of the civil day number, so any 7 days hold every
// combination: two devices that fill each other's gaps, days without resting heart rate
// and HRV in any row, a day with one device, and a day without dailyMetric rows.
DayPlan planDay(const WindowDay& day, std::uint64_t seed, const SleepPlan* previousNight);

}  // namespace vantorel::sample
