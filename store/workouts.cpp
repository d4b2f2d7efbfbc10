// Workout records from workout rows.
#include "store/workouts.h"

namespace vantorel {

nlohmann::json workoutRecords(sqlite3* /*db*/, std::int64_t /*windowStart*/) {
  return nlohmann::json::array();
}

}  // namespace vantorel
