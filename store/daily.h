// The daily section: one merged record per window day that has data.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "store/rows.h"
#include "zone/day_calendar.h"

namespace vantorel {

// The device's strain (0..100) is sent multiplied by this factor, onto 0..21.
inline constexpr double kStrainScale = 0.21;

// The rank of a dailyMetric row's device, 0 first: "my-kordo" 0, "my-kordo-vesk" 1, any
// other deviceId 2. A missing deviceId, or one that is not text, counts as the empty text.
int devicePriority(const Row& row);

// The `daily` array of the upload document, oldest day first: for each window day whose
// merged dailyMetric row or raw samples give any of recovery, sleep, resting heart rate,
// HRV, strain, energy, SpO2 or respiration, one object of exactly 15 keys, absent values
// as explicit nulls. The highest-priority device's row is a day's base; lower-priority rows
// only fill its null columns. Reads `db` only; a missing table gives fewer records, never
// an error. Reads each sample table at most once, and only for the days whose merged row
// lacks the value it gives.
nlohmann::json dailyRecords(sqlite3* db, const std::vector<WindowDay>& window);

}  // namespace vantorel
