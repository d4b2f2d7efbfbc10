// Writes a deterministic recorder database for demos, tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace vantorel::sample {

struct SampleOptions {
  int days = 14;  // calendar days, ending with the day of `now`
  std::uint64_t seed = 1;
  int hrPeriod = 1;        // seconds between heart-rate samples
  double now = 0;          // seconds since 1970; nothing is recorded after it
  std::string timezoneId;  // the zone whose calendar days the data follows
  bool index = false;      // add indexes on hrSample(ts) and rrInterval(ts)
};

// What was written, row counts per table.
struct SampleCounts {
  std::int64_t dailyMetric = 0, hrSample = 0, rrInterval = 0, sleepSession = 0, workout = 0;
};

// Writes the recorder's tables to `outPath`, replacing any file there only once the new one
// is complete. The same options give the same rows in the same order. Heart rate comes every
// hrPeriod seconds except while the wearable charges; RR intervals come per beat during
// sleep, with artefacts (below 300 or above 2000 ms) and gaps; one or two sleep sessions a
// night; a few workouts a week. Throws std::runtime_error on a file or SQL error.
SampleCounts writeSampleDatabase(const SampleOptions& options, const std::string& outPath);

}  // namespace vantorel::sample
