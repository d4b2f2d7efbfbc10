// Inside dailyRecords: where the values from raw samples come from, so that a reference
// build of the same array can read them the plain way.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "zone/day_calendar.h"

namespace vantorel {

// The resting heart rate and HRV that a day's samples give, where its merged row lacks them.
struct SampleValues {
  std::optional<double> rhr, hrv;
};

// Which days' merged rows lack a resting heart rate and which lack an HRV.
struct SampleGaps {
  std::vector<bool> rhr, hrv;
};

// Fills SampleValues for every window day; only the days flagged in SampleGaps need be read.
using SampleSource = std::vector<SampleValues> (*)(sqlite3*, const std::vector<WindowDay>&,
                                                   const SampleGaps&);

// The `daily` array as dailyRecords describes it, with the sample values from `source`.
nlohmann::json dailyRecordsFrom(sqlite3* db, const std::vector<WindowDay>& window,
                                SampleSource source);

}  // namespace vantorel
