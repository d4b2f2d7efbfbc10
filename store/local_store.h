// LocalStore: reads the recorder's database read only and builds the upload document.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/day_calendar.h"

namespace vantorel {

// What a LocalStore is built from. `current` gives the real environment; tests pin each part.
struct StoreOptions {
  std::string dbPath;                // used verbatim
  std::string timezoneId;            // IANA time-zone id
  std::function<double()> now;       // the current instant, seconds since 1970

  // dbPath from VANTOREL_LOCAL_DB_PATH when set (taken verbatim, even when empty), else
  // `defaultDbPath`; the system's current time zone; the system clock.
  static StoreOptions current(const std::string& defaultDbPath);
};

class LocalStore {
 public:
  explicit LocalStore(StoreOptions options);

  const std::string& dbPath() const { return dbPath_; }
  const std::string& timezone() const { return timezone_; }

  // The upload document: exactly the keys "daily", "sleep", "workouts" and "timezone".
  // Opens the database read only for the length of the call. Throws SyncError when
  // nothing exists at dbPath() or SQLite cannot open it; nothing later fails the call.
  nlohmann::json payload() const;

  // The reporting window for the instant `nowSeconds`.
  std::vector<WindowDay> window(double nowSeconds) const { return calendar_.window(nowSeconds); }

 private:
  std::string dbPath_;
  std::string timezone_;
  DayCalendar calendar_;  // also the day formatter
  std::function<double()> now_;
};

}  // namespace vantorel
