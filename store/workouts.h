// The workout section: every complete workout since the window start.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vantorel {

// The `workouts` array: workouts that start at or after `windowStart`, in start order.
nlohmann::json workoutRecords(sqlite3* db, std::int64_t windowStart);

}  // namespace vantorel
