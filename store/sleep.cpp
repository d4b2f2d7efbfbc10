// Sleep records from sleepSession rows.
#include "store/sleep.h"

namespace vantorel {

nlohmann::json sleepRecords(sqlite3* /*db*/, std::int64_t /*windowStart*/,
                            const DayCalendar& /*days*/) {
  return nlohmann::json::array();
}

}  // namespace vantorel
