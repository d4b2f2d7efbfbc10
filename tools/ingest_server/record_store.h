// The dev server's own SQLite database of received records, keyed by day or id.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/database.h"

namespace vantorel::devserver {

// Records that were new or differed from the stored ones, per section.
struct InsertCounts {
  std::int64_t daily = 0;
  std::int64_t sleep = 0;
  std::int64_t workouts = 0;
  bool operator==(const InsertCounts&) const = default;
};

// Everything stored, daily by day, sleep by night, workouts by start.
struct StoredRecords {
  std::vector<nlohmann::json> daily;
  std::vector<nlohmann::json> sleep;
  std::vector<nlohmann::json> workouts;
};

class RecordStore {
 public:
  enum class Mode { kReadWrite, kReadOnly };

  // Opens `path` (":memory:" for a database that lives as long as the store), creating the
  // file and its tables in read-write mode. Throws std::runtime_error when SQLite refuses,
  // and in read-only mode when nothing exists at `path`.
  explicit RecordStore(const std::string& path, Mode mode = Mode::kReadWrite);

  // Stores the records of a document that passed documentProblem, in one transaction.
  // Daily records are keyed by `day`, sleep and workouts by `id`; within one document the
  // last record of a key wins. Returns how many keys got a new or changed record, so an
  // identical second upload counts zeros. Throws std::runtime_error on an SQL error.
  // Safe to call from several threads.
  InsertCounts store(const nlohmann::json& document);

  // Every stored record. Safe to call from several threads.
  StoredRecords records() const;

 private:
  // Upserts one section's records under `key`; `sortField` orders them when read back.
  std::int64_t storeSection(const nlohmann::json& list, const char* table, const char* key,
                            const char* sortField);
  std::vector<nlohmann::json> section(const char* table, const char* order) const;

  mutable std::mutex mutex_;
  DatabaseHandle db_;  // guarded by mutex_
};

}  // namespace vantorel::devserver
