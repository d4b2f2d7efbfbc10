// Upserts of received records that count only what is new or changed.
#include "tools/ingest_server/record_store.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "store/database.h"

namespace vantorel::devserver {
namespace {

using nlohmann::json;

using Statement = StatementHandle;

// One table per section; `sortKey` orders the records when they are read back.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS daily (key TEXT PRIMARY KEY, sortKey TEXT NOT NULL,
                                  record TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sleep (key TEXT PRIMARY KEY, sortKey TEXT NOT NULL,
                                  record TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS workouts (key TEXT PRIMARY KEY, sortKey TEXT NOT NULL,
                                     record TEXT NOT NULL);
)sql";

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "SQL failed");
}

Statement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    fail(db, "cannot prepare \"" + sql + "\"");
  }
  return Statement(statement);
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::optional<std::string> storedRecord(sqlite3* db, const char* table, const std::string& key) {
  Statement select = prepare(db, std::string("SELECT record FROM ") + table + " WHERE key = ?");
  bindText(select.get(), 1, key);
  if (sqlite3_step(select.get()) != SQLITE_ROW) return std::nullopt;
  return reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
}

// Rolls back unless committed, so a failed upload stores nothing.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { exec(db_, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    exec(db_, "COMMIT");
    db_ = nullptr;
  }

 private:
  sqlite3* db_;
};

}  // namespace

RecordStore::RecordStore(const std::string& path, Mode mode) {
  const bool readOnly = mode == Mode::kReadOnly;
  if (readOnly && !std::filesystem::exists(path)) {
    throw std::runtime_error("no dev server database at " + path);
  }
  sqlite3* db = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int result = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(db);
  if (result != SQLITE_OK) fail(db, "cannot open " + path);
  sqlite3_busy_timeout(db, 5000);
  if (!readOnly) exec(db, kSchema);
}

std::int64_t RecordStore::storeSection(const json& list, const char* table, const char* key,
                                       const char* sortField) {
  // The last record of a key wins, and it is compared with what was stored before this
  // upload, so duplicates inside one document never count twice.
  std::map<std::string, const json*> latest;
  for (const json& record : list) latest[record.at(key).get<std::string>()] = &record;
  Statement upsert = prepare(db_.get(), std::string("INSERT INTO ") + table +
                                            " (key, sortKey, record) VALUES (?, ?, ?) "
                                            "ON CONFLICT(key) DO UPDATE SET "
                                            "sortKey = excluded.sortKey, record = excluded.record");
  std::int64_t changed = 0;
  for (const auto& [name, record] : latest) {
    // nlohmann keeps object members sorted, so equal records give equal texts.
    const std::string text = record->dump();
    if (storedRecord(db_.get(), table, name) == text) continue;
    sqlite3_reset(upsert.get());
    bindText(upsert.get(), 1, name);
    bindText(upsert.get(), 2, record->at(sortField).get<std::string>());
    bindText(upsert.get(), 3, text);
    if (sqlite3_step(upsert.get()) != SQLITE_DONE) fail(db_.get(), "cannot store a record");
    ++changed;
  }
  return changed;
}

InsertCounts RecordStore::store(const json& document) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_.get());
  InsertCounts counts;
  counts.daily = storeSection(document.at("daily"), "daily", "day", "day");
  counts.sleep = storeSection(document.at("sleep"), "sleep", "id", "night");
  counts.workouts = storeSection(document.at("workouts"), "workouts", "id", "start");
  transaction.commit();
  return counts;
}

std::vector<json> RecordStore::section(const char* table, const char* order) const {
  Statement select =
      prepare(db_.get(), std::string("SELECT record FROM ") + table + " ORDER BY " + order);
  std::vector<json> records;
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
    records.push_back(json::parse(text ? text : "null", nullptr, false));
  }
  return records;
}

StoredRecords RecordStore::records() const {
  std::lock_guard lock(mutex_);
  return {section("daily", "sortKey, key"), section("sleep", "sortKey, key"),
          section("workouts", "sortKey, key")};
}

}  // namespace vantorel::devserver
