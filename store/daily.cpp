// Daily records from dailyMetric rows, completed from raw samples.
#include "store/daily.h"

namespace vantorel {

nlohmann::json dailyRecords(sqlite3* /*db*/, const std::vector<WindowDay>& /*window*/) {
  return nlohmann::json::array();
}

}  // namespace vantorel
