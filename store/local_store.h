// LocalStore: reads the recorder's database read only and builds the upload document.
#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "zone/day_calendar.h"

namespace vantorel {

// How long one payload() may spend on the database, from the open to the close: an end for
// a query that never ends, far beyond a real read. A year of 1 Hz heart rate with RR beats
// all day takes under 4 s on a current machine, and about 50 s where the schema leaves only
// the per-day queries (views over the sample tables, say).
inline constexpr std::chrono::milliseconds kDatabaseDeadline = std::chrono::seconds(120);

// What a LocalStore is built from. `current` gives the real environment; tests pin each part.
struct LocalStoreOptions {
  std::string dbPath;           // used verbatim
  Zone zone;                    // the user's zone, resolved (zone/zone.h)
  std::function<double()> now;  // the current instant, seconds since 1970
  std::chrono::milliseconds databaseDeadline = kDatabaseDeadline;

  // dbPath from VANTOREL_LOCAL_DB_PATH when set (taken verbatim, even when empty), else
  // `defaultDbPath`; the system's current time zone; the system clock.
  static LocalStoreOptions current(const std::string& defaultDbPath);
};

class LocalStore {
 public:
  explicit LocalStore(LocalStoreOptions options);

  const std::string& dbPath() const { return dbPath_; }
  const std::string& timezone() const { return timezone_; }

  // The upload document: exactly the keys "daily", "sleep", "workouts" and "timezone".
  // Opens the database read only for the length of the call. Throws SyncError when the
  // database cannot be opened (openReadOnly in store/database.h), when a writer keeps it locked,
  // and "The local health database took too long to read." when its queries are still
  // running at the database deadline (they are then interrupted, so the call ends soon
  // after it), and readFaultMessage (store/read_fault.h) when SQLite cannot read the file
  // part-way (damaged pages, an I/O error). A missing table or column only gives fewer
  // records; nothing else fails the call.
  nlohmann::json payload() const;

  // Why a sync would fail on this database: payload()'s SyncError message, or nullopt when
  // the database reads. It reads what payload() reads, so it takes as long.
  std::optional<std::string> readProblem() const;

  // The reporting window for the instant `nowSeconds`.
  std::vector<WindowDay> window(double nowSeconds) const { return calendar_.window(nowSeconds); }

 private:
  std::string dbPath_;
  std::string timezone_;
  DayCalendar calendar_;  // also the day formatter
  std::function<double()> now_;
  std::chrono::milliseconds databaseDeadline_;

  // payload() without turning a DatabaseReadFault into the run's message.
  nlohmann::json read() const;
};

}  // namespace vantorel
