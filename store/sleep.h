// The sleep section: the longest session of each night.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "zone/day_calendar.h"

namespace vantorel {

// The `sleep` array: sessions that start at or after `windowStart`, one per night, in
// night order. `days` gives each session's night.
nlohmann::json sleepRecords(sqlite3* db, std::int64_t windowStart, const DayCalendar& days);

}  // namespace vantorel
