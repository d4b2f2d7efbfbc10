// The daily section: one merged record per window day that has data.
#pragma once

#include <sqlite3.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "store/day_calendar.h"

namespace vantorel {

// The `daily` array of the upload document, oldest day first.
nlohmann::json dailyRecords(sqlite3* db, const std::vector<WindowDay>& window);

}  // namespace vantorel
