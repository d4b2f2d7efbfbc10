// make-sample-db: writes a deterministic sample recorder database.
#include <charconv>
#include <chrono>
#include <iostream>
#include <string>

#include "tools/sample_db/sample_db.h"
#include "zone/day_calendar.h"

namespace {

constexpr const char* kUsage =
    "usage: make-sample-db --out PATH [--days N] [--seed N] [--hr-period SECONDS]\n"
    "                      [--now EPOCH_SECONDS] [--index]\n"
    "\n"
    "Writes a recorder database with the last N calendar days (default 14) of made-up data\n"
    "for two devices, my-kordo and my-kordo-vesk: daily metrics, heart rate every\n"
    "--hr-period seconds (default 1), RR intervals during sleep, sleep sessions and\n"
    "workouts. The same --seed and --now give the same database; --now defaults to the\n"
    "current time, days follow the system's time zone. --index adds indexes on\n"
    "hrSample(ts) and rrInterval(ts). An existing file at PATH is replaced.\n";

template <typename T>
bool parseNumber(const std::string& text, T& value, T low, T high) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

int usageError(const std::string& problem) {
  std::cerr << "make-sample-db: " << problem << "\n\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vantorel::sample::SampleOptions options;
  options.now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  options.timezoneId = vantorel::currentTimezoneId();
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (name == "--index") {
      options.index = true;
      continue;
    }
    if (i + 1 >= argc) return usageError(name + " needs a value");
    const std::string value = argv[++i];
    bool ok = true;
    if (name == "--out") {
      out = value;
    } else if (name == "--days") {
      ok = parseNumber(value, options.days, 1, 3660);
    } else if (name == "--seed") {
      ok = parseNumber<std::uint64_t>(value, options.seed, 0, UINT64_MAX);
    } else if (name == "--hr-period") {
      ok = parseNumber(value, options.hrPeriod, 1, 86400);
    } else if (name == "--now") {
      std::int64_t now = 0;
      ok = parseNumber<std::int64_t>(value, now, 0, 253402300799);  // up to year 9999
      options.now = static_cast<double>(now);
    } else {
      return usageError("unknown argument " + name);
    }
    if (!ok) return usageError("bad value for " + name + ": " + value);
  }
  if (out.empty()) return usageError("--out PATH is required");
  try {
    const auto counts = vantorel::sample::writeSampleDatabase(options, out);
    std::cout << "Wrote " << out << ": " << counts.dailyMetric << " dailyMetric, "
              << counts.sleepSession << " sleepSession, " << counts.workout << " workout, "
              << counts.hrSample << " hrSample, " << counts.rrInterval << " rrInterval rows\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "make-sample-db: " << error.what() << "\n";
    return 1;
  }
}
