// The frame of the upload document: open, window, sections, envelope, close.
#include "store/local_store.h"

#include <chrono>

#include "base/sync_error.h"
#include "config/defaults.h"
#include "config/environment.h"
#include "store/daily.h"
#include "store/database.h"
#include "store/file_stamp.h"
#include "store/sleep.h"
#include "store/workouts.h"

namespace vantorel {

LocalStoreOptions LocalStoreOptions::current(const std::string& defaultDbPath) {
  LocalStoreOptions options;
  options.zone = currentZone();
  options.dbPath = environmentValue(kDbPathVariable).value_or(defaultDbPath);
  options.now = [] {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  };
  return options;
}

LocalStore::LocalStore(LocalStoreOptions options)
    : dbPath_(std::move(options.dbPath)),
      timezone_(options.zone.name),
      calendar_(options.zone),
      now_(std::move(options.now)),
      databaseDeadline_(options.databaseDeadline) {}

namespace {

const char* const kBusyMessage = "The local health database is busy. Try again in a moment.";
const char* const kTooLongMessage = "The local health database took too long to read.";

// One read transaction for all sections, so that they read one snapshot of a database that
// the recorder may be writing meanwhile.
class ReadSnapshot {
 public:
  // Throws DatabaseReadFault when a writer keeps the database locked past the busy timeout
  // or the file cannot be read: an upload of nothing would otherwise be reported as a
  // successful sync.
  explicit ReadSnapshot(sqlite3* db) : db_(db) {
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    // The first read takes the snapshot, waiting up to the busy timeout for a writer.
    const int rc =
        sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (isReadFault(rc)) {
      const int code = sqlite3_extended_errcode(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw DatabaseReadFault{code};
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
  try {
    return read();
  } catch (const DatabaseReadFault& fault) {
    throw SyncError(readFaultMessage(dbPath_, fault.code), FailureClass::kDatabase);
  }
}

std::optional<std::string> LocalStore::readProblem() const {
  try {
    payload();
  } catch (const SyncError& error) {
    return error.message();
  }
  return std::nullopt;
}

nlohmann::json LocalStore::read() const {
  // The deadline covers the open too: SQLite reads the schema and finds a hot journal there.
  ReadDeadline reading(std::chrono::steady_clock::now() + databaseDeadline_);
  const FileStamp opened = fileStampOf(dbPath_);
  DatabaseHandle db = openReadOnly(dbPath_, &reading);
  const std::vector<WindowDay> days = calendar_.window(now_());
  nlohmann::json document = {{"daily", nlohmann::json::array()},
                             {"sleep", nlohmann::json::array()},
                             {"workouts", nlohmann::json::array()},
                             {"timezone", timezone_}};
  if (days.empty()) return document;
  const std::int64_t windowStart = days.front().start;
  {
    const ReadSnapshot snapshot(db.get());
    document["daily"] = dailyRecords(db.get(), days);
    document["sleep"] = sleepRecords(db.get(), windowStart, calendar_);
    document["workouts"] = workoutRecords(db.get(), windowStart);
  }
  // A document cut short would upload as a successful sync of less than there is.
  if (reading.passed()) throw SyncError(kTooLongMessage);
  // Read without locks, a file that a writer changed or opened meanwhile may have given a
  // mix of two states.
  if (openedUnchanging(db.get()) && changedSince(dbPath_, opened)) throw SyncError(kBusyMessage);
  return document;
}

}  // namespace vantorel
