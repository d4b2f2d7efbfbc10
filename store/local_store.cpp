// The frame of the upload document: open, window, sections, envelope, close.
#include "store/local_store.h"

#include <chrono>

#include "config/system.h"
#include "store/daily.h"
#include "store/rows.h"
#include "store/sleep.h"
#include "store/workouts.h"

namespace vantorel {

StoreOptions StoreOptions::current(const std::string& defaultDbPath) {
  StoreOptions options;
  options.timezoneId = currentTimezoneId();
  options.dbPath = environmentValue("VANTOREL_LOCAL_DB_PATH").value_or(defaultDbPath);
  options.now = [] {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  };
  return options;
}

LocalStore::LocalStore(StoreOptions options)
    : dbPath_(std::move(options.dbPath)),
      timezone_(std::move(options.timezoneId)),
      calendar_(timezone_),
      now_(std::move(options.now)) {}

nlohmann::json LocalStore::payload() const {
  DatabaseHandle db = openReadOnly(dbPath_);
  const std::vector<WindowDay> days = calendar_.window(now_());
  nlohmann::json document = {{"daily", nlohmann::json::array()},
                             {"sleep", nlohmann::json::array()},
                             {"workouts", nlohmann::json::array()},
                             {"timezone", timezone_}};
  if (days.empty()) return document;
  const std::int64_t windowStart = days.front().start;
  document["daily"] = dailyRecords(db.get(), days);
  document["sleep"] = sleepRecords(db.get(), windowStart, calendar_);
  document["workouts"] = workoutRecords(db.get(), windowStart);
  return document;
}

}  // namespace vantorel
