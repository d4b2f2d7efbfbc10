// The frame of the upload document: open, window, sections, envelope, close.
#include "store/local_store.h"

#include <chrono>

#include "config/system.h"
#include "store/daily.h"
#include "store/rows.h"
#include "store/sleep.h"
#include "store/workouts.h"
#include "sync/sync_error.h"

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

namespace {

const char* const kBusyMessage =
    "The local health database is busy. Try again in a moment.";

// One read transaction for all sections, so that they read one snapshot of a database that
// the recorder may be writing meanwhile.
class ReadSnapshot {
 public:
  // Throws SyncError when a writer keeps the database locked past the busy timeout: an
  // upload of nothing would otherwise be reported as a successful sync.
  explicit ReadSnapshot(sqlite3* db) : db_(db) {
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    // The first read takes the snapshot, waiting up to the busy timeout for a writer.
    const int rc =
        sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw SyncError(kBusyMessage);
    }
  }
  ~ReadSnapshot() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

nlohmann::json LocalStore::payload() const {
  DatabaseHandle db = openReadOnly(dbPath_);
  const std::vector<WindowDay> days = calendar_.window(now_());
  nlohmann::json document = {{"daily", nlohmann::json::array()},
                             {"sleep", nlohmann::json::array()},
                             {"workouts", nlohmann::json::array()},
                             {"timezone", timezone_}};
  if (days.empty()) return document;
  const std::int64_t windowStart = days.front().start;
  const ReadSnapshot snapshot(db.get());
  document["daily"] = dailyRecords(db.get(), days);
  document["sleep"] = sleepRecords(db.get(), windowStart, calendar_);
  document["workouts"] = workoutRecords(db.get(), windowStart);
  return document;
}

}  // namespace vantorel
