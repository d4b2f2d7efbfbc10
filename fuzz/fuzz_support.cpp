// Scratch files, the pinned window and the document check behind the database fuzz targets.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/json.h"
#include "fuzz/sqlite_heap.h"
#include "store/daily.h"
#include "store/database.h"
#include "store/sleep.h"
#include "store/workouts.h"
#include "tests/support/daily_reference.h"
#include "tests/support/document_invariants.h"

namespace vantorel::fuzz {
namespace {

// One database in memory for the whole run: opening a file, or even a new database, for
// every input would cost many times more than the sections' own work.
sqlite3* recorderDatabase() {
  static const DatabaseHandle db = [] {
    useNativeHeapForSqlite();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(":memory:", &raw);
    DatabaseHandle handle(raw);
    if (rc != SQLITE_OK || !test::createRecorderTables(handle.get())) {
      fail("cannot create the recorder tables in memory");
    }
    return handle;
  }();
  return db.get();
}

}  // namespace

sqlite3* databaseWith(const std::vector<FuzzRow>& rows) {
  sqlite3* db = recorderDatabase();
  static const std::string empty = [] {
    std::string sql = "BEGIN;";
    for (const auto& table : test::recorderTables()) sql += "DELETE FROM " + table.name + ";";
    return sql;
  }();
  if (sqlite3_exec(db, empty.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail(std::string("cannot empty the tables: ") + sqlite3_errmsg(db));
  }
  const auto& tables = test::recorderTables();
  for (const auto& row : rows) {
    if (!test::insertRow(db, tables[row.table % tables.size()], row.cells)) {
      fail(std::string("cannot insert a row: ") + sqlite3_errmsg(db));
    }
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  return db;
}

const DayCalendar& pinnedCalendar() {
  static const DayCalendar calendar(zoneNamed(kPinnedZone));
  return calendar;
}

const std::filesystem::path& scratchDirectory() {
  // Never destroyed, so the exit handler below can still use it.
  static const std::filesystem::path* dir = [] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vantorel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed");
    return new std::filesystem::path(pattern);
  }();
  static const bool cleanup = [] {
    return std::atexit([] {
             std::error_code ignored;
             std::filesystem::remove_all(*dir, ignored);
           }) == 0;
  }();
  (void)cleanup;
  return *dir;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
  std::abort();
}

std::size_t tableIndex(const std::string& name) {
  const auto& tables = test::recorderTables();
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (tables[i].name == name) return i;
  }
  fail("no recorder table " + name);
}

const std::vector<WindowDay>& pinnedWindow() {
  static const std::vector<WindowDay> days = pinnedCalendar().window(kPinnedNow);
  return days;
}

void checkDocument(sqlite3* db, const nlohmann::json& document) {
  if (auto violation = test::documentViolation(document); !violation.empty()) fail(violation);
  if (sqlite3_stmt* open = sqlite3_next_stmt(db, nullptr)) {
    fail(std::string("a statement was left open: ") + sqlite3_sql(open));
  }
}

nlohmann::json checkedDocument(const std::vector<FuzzRow>& rows) {
  sqlite3* db = databaseWith(rows);
  const std::vector<WindowDay>& days = pinnedWindow();
  nlohmann::json document;
  try {
    // The sections in the order and with the bounds of LocalStore::payload; opening by path
    // and the read transaction around them are not what the rows exercise.
    const std::int64_t windowStart = days.front().start;
    document = {{"daily", dailyRecords(db, days)},
                {"sleep", sleepRecords(db, windowStart, pinnedCalendar())},
                {"workouts", workoutRecords(db, windowStart)},
                {"timezone", kPinnedZone}};
    // The one-pass sample reads must answer as the plain per-day queries do, whatever the
    // rows hold.
    const nlohmann::json literal = dailyRecordsLiteral(db, days);
    if (document["daily"] != literal) {
      fail("the daily records differ from the per-day queries:\n" + dumpCompact(document["daily"]) +
           "\n" + dumpCompact(literal));
    }
  } catch (const std::exception& error) {
    fail(std::string("a section threw: ") + error.what());
  }
  checkDocument(db, document);
  return document;
}

}  // namespace vantorel::fuzz
