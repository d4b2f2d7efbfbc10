// Plausible daily metrics, sleep sessions and workouts, decided per calendar day.
#include "tools/sample_db/sample_model.h"

#include <cmath>
#include <cstdio>

namespace vantorel::sample {
namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;

double decimals(double value, int places) {
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

SleepPlan nightSleep(const WindowDay& day, Random& random) {
  SleepPlan sleep;
  sleep.start = day.start + 22 * kHour + 15 * kMinute +
                static_cast<std::int64_t>(random.between(0, 95)) * kMinute;
  const int minutes = static_cast<int>(random.between(390, 510));
  sleep.end = sleep.start + minutes * kMinute;
  const double efficiency = random.between(82, 96);
  const int asleep = static_cast<int>(minutes * efficiency / 100);
  sleep.deep = static_cast<int>(asleep * random.between(0.15, 0.22));
  sleep.rem = static_cast<int>(asleep * random.between(0.18, 0.25));
  sleep.light = asleep - sleep.deep - sleep.rem;
  sleep.awake = minutes - asleep;
  sleep.heartRate = random.between(48, 58);
  sleep.rmssd = random.between(35, 75);
  sleep.efficiency = decimals(efficiency, 1);
  if (!random.chance(0.15)) sleep.restingHr = decimals(sleep.heartRate, 1);
  if (!random.chance(0.15)) sleep.avgHrv = decimals(sleep.rmssd, 1);
  return sleep;
}

SleepPlan nap(const WindowDay& day, Random& random) {
  SleepPlan sleep;
  sleep.nap = true;
  sleep.start = day.start + 14 * kHour + static_cast<std::int64_t>(random.between(0, 90)) * kMinute;
  const int minutes = static_cast<int>(random.between(20, 45));
  sleep.end = sleep.start + minutes * kMinute;
  sleep.awake = 3;
  sleep.light = minutes - sleep.awake;
  sleep.efficiency = decimals(100.0 * sleep.light / minutes, 1);
  sleep.heartRate = random.between(56, 62);
  return sleep;
}

WorkoutPlan workout(const WindowDay& day, Random& random) {
  static const char* const kSports[] = {"Running", "Cycling", "Strength", "Walking", "Rowing"};
  static const double kSpeeds[] = {2.9, 7.0, 0.0, 1.4, 3.4};  // metres per second
  WorkoutPlan plan;
  const bool morning = random.chance(0.3);
  plan.start = day.start + (morning ? 9 * kHour : 17 * kHour + 30 * kMinute) +
               static_cast<std::int64_t>(random.between(0, morning ? 45 : 120)) * kMinute;
  const double minutes = std::floor(random.between(25, 75));
  plan.end = plan.start + static_cast<std::int64_t>(minutes) * kMinute;
  const auto sport = static_cast<std::size_t>(random.between(0, 5));
  if (!random.chance(0.12)) plan.sport = kSports[sport];
  if (kSpeeds[sport] > 0) {
    plan.distanceM = decimals(kSpeeds[sport] * minutes * 60 * random.between(0.85, 1.15), 1);
  }
  plan.avgHr = decimals(random.between(118, 158), 1);
  plan.maxHr = decimals(plan.avgHr + random.between(12, 32), 1);
  plan.energyKcal = decimals(minutes * random.between(7, 12), 1);
  plan.strain = decimals(random.between(25, 95), 2);
  return plan;
}

DailyRow kordoRow(const SleepPlan* night, Random& random) {
  DailyRow row;
  row.deviceId = "my-kordo";
  if (night) {
    row.totalSleepMin = night->deep + night->light + night->rem;
    row.efficiency = night->efficiency;
    row.deepMin = night->deep;
    row.remMin = night->rem;
    row.lightMin = night->light;
    row.restingHr = decimals(night->heartRate + random.between(-1, 1), 1);
    row.avgHrv = decimals(night->rmssd + random.between(-4, 4), 1);
  }
  row.recovery = std::round(random.between(25, 96));
  row.strain = decimals(random.between(20, 85), 2);
  row.spo2Pct = decimals(random.between(95, 99), 1);
  row.skinTempDevC = decimals(random.between(-0.6, 0.6), 3);
  row.respRateBpm = decimals(random.between(13.5, 16.5), 1);
  row.steps = static_cast<std::int64_t>(random.between(4000, 14000));
  row.activeKcalEst = decimals(random.between(250, 900), 1);
  return row;
}

// The second device measures less: no sleep staging, no skin temperature.
DailyRow veskRow(const SleepPlan* night, Random& random) {
  DailyRow row;
  row.deviceId = "my-kordo-vesk";
  if (night) {
    row.restingHr = decimals(night->heartRate + random.between(0, 3), 1);
    row.avgHrv = decimals(night->rmssd + random.between(-8, 8), 1);
  }
  row.recovery = std::round(random.between(20, 90));
  row.strain = decimals(random.between(15, 80), 2);
  row.spo2Pct = decimals(random.between(94, 98.5), 1);
  row.respRateBpm = decimals(random.between(13, 17), 1);
  row.steps = static_cast<std::int64_t>(random.between(3000, 12000));
  row.activeKcalEst = decimals(random.between(200, 800), 1);
  return row;
}

void clearHeartValues(DailyRow& row) {
  row.restingHr.reset();
  row.avgHrv.reset();
}

std::vector<DailyRow> dailyRows(std::int64_t cycle, const SleepPlan* night, Random& random) {
  DailyRow kordo = kordoRow(night, random);
  DailyRow vesk = veskRow(night, random);
  switch (cycle) {
    case 0:  // the second device fills the first one's gaps; it is written first
      kordo.recovery.reset();
      kordo.spo2Pct.reset();
      kordo.skinTempDevC.reset();
      return {vesk, kordo};
    case 1:
      return {kordo};
    case 2:  // neither device has resting heart rate or HRV: the samples must supply them
      clearHeartValues(kordo);
      clearHeartValues(vesk);
      return {kordo, vesk};
    case 3:
      return {vesk};
    case 4:
      return {kordo, vesk};
    case 5:
      clearHeartValues(kordo);
      return {kordo};
    default:  // no dailyMetric row at all
      return {};
  }
}

}  // namespace

std::uint64_t Random::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Random::between(double low, double high) { return low + (high - low) * uniform(); }

bool Random::chance(double probability) { return uniform() < probability; }

double Random::normal() {
  const double u1 = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
  const double u2 = uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

std::uint64_t daySeed(std::uint64_t seed, std::int64_t civilDay, std::uint64_t stream) {
  Random mix(seed ^ (static_cast<std::uint64_t>(civilDay) * 0x2545F4914F6CDD1Dull) ^
             (stream << 56));
  return mix.next();
}

std::int64_t civilDayNumber(const std::string& day) {
  int y = 0, m = 0, d = 0;
  if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return 0;
  // Days from civil (proleptic Gregorian), counting from 1970-01-01.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

std::vector<WindowDay> lastDays(const DayCalendar& calendar, double nowSeconds, int count) {
  std::vector<WindowDay> days;
  double before = nowSeconds;
  while (static_cast<int>(days.size()) < count) {
    std::vector<WindowDay> earlier = calendar.window(before);
    if (earlier.empty()) break;
    days.insert(days.begin(), earlier.begin(), earlier.end());
    before = static_cast<double>(earlier.front().start) - 1;
  }
  if (static_cast<int>(days.size()) > count) days.erase(days.begin(), days.end() - count);
  return days;
}

DayPlan planDay(const WindowDay& day, std::uint64_t seed, const SleepPlan* previousNight) {
  const std::int64_t civil = civilDayNumber(day.day);
  const std::int64_t cycle = ((civil % 7) + 7) % 7;
  Random random(daySeed(seed, civil, 0));
  DayPlan plan;
  plan.day = day;
  plan.rows = dailyRows(cycle, previousNight, random);
  if (cycle == 4) plan.sleeps.push_back(nap(day, random));
  plan.sleeps.push_back(nightSleep(day, random));
  if (cycle == 1 || cycle == 3 || cycle == 5 || random.chance(0.15)) {
    plan.workouts.push_back(workout(day, random));
  }
  plan.gapStart =
      day.start + 12 * kHour + static_cast<std::int64_t>(random.between(0, 300)) * kMinute;
  plan.gapEnd = plan.gapStart + static_cast<std::int64_t>(random.between(20, 50)) * kMinute;
  return plan;
}

}  // namespace vantorel::sample
