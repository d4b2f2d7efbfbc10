// The daily array built the plain way: the reference that dailyRecords is held to.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "zone/day_calendar.h"

namespace vantorel {

// dailyRecords' array with both per-day sample queries of store/heart_values.h for every window
// day (a scan and a sort each without an index on ts). The two agree byte for byte on
// every database; the tests and the benchmark hold them to it.
nlohmann::json dailyRecordsLiteral(sqlite3* db, const std::vector<WindowDay>& window);

}  // namespace vantorel
