// Rows of any cell kind in the recorder's tables, and the hostile cell values tests and fuzzers
// use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::test {

// One cell as SQLite stores it: any storage class, whatever the column is meant to hold.
struct AnyCell {
  enum class Type { kNull, kInteger, kReal, kText, kBlob };
  Type type = Type::kNull;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;  // Text (may hold NUL and invalid UTF-8) or Blob

  static AnyCell null() { return {}; }
  static AnyCell of(std::int64_t v) { return {Type::kInteger, v, 0, {}}; }
  static AnyCell of(double v) { return {Type::kReal, 0, v, {}}; }
  static AnyCell text(std::string v) { return {Type::kText, 0, 0, std::move(v)}; }
  static AnyCell blob(std::string v) { return {Type::kBlob, 0, 0, std::move(v)}; }
};

struct RecorderTable {
  std::string name;
  std::vector<std::string> columns;
};

// The five tables the helper reads, with the columns it reads.
const std::vector<RecorderTable>& recorderTables();

// Creates the recorder tables (untyped columns) in `db` when they are missing.
// Returns false on an SQL error.
bool createRecorderTables(sqlite3* db);

// Inserts one row into `table` (cells in column order; missing cells are null).
// Returns false on an SQL error.
bool insertRow(sqlite3* db, const RecorderTable& table, const std::vector<AnyCell>& cells);

// Values that break naive readers: extreme and non-finite reals, integer limits, NUL and
// invalid UTF-8 in text, blobs, numbers spelt as text, and JSON that nests or overflows.
std::vector<AnyCell> hostileCells();

}  // namespace vantorel::test
