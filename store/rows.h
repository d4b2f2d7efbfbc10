// The generic row reader of a read-only connection, and `num` for its cells.
#pragma once

#include <sqlite3.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/read_fault.h"

namespace vantorel {

// A cell holds exactly one of: a signed 64-bit integer, a double, a text (valid UTF-8) or null.
using Cell = nlohmann::json;
// One result row: column name to cell. A later column of the same name replaces an earlier one.
using Row = std::map<std::string, Cell>;

// Every row of `sql`'s result in SQLite's order. A statement that this schema does not fit
// (a missing table or column, SQL it rejects) gives no rows; a read interrupted by the
// progress handler gives the rows read so far. Throws DatabaseReadFault (store/read_fault.h)
// when SQLite cannot read the file: a document built from fewer rows would upload as a
// successful sync.
std::vector<Row> rows(sqlite3* db, const std::string& sql);

// A cell read out as a double: an integer or double gives its value, anything else nullopt.
std::optional<double> num(const Cell& cell);
// The cell under `key` read out as by num(cell); nullopt when the row has no such column.
std::optional<double> num(const Row& row, const std::string& key);

}  // namespace vantorel
