// When reads of a sample table over runs of window days answer exactly as the per-day
// queries do, and when several ranges are cheaper than one.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "store/day_calendar.h"

namespace vantorel {

// The boundaries of consecutive window days: day i runs from bounds[i] (inclusive) to
// bounds[i + 1] (exclusive). Empty when the days do not follow on from each other, when a
// day is empty, or when a boundary is beyond 2^53 (and so would not compare exactly with a
// double ts).
std::vector<std::int64_t> contiguousBounds(const std::vector<WindowDay>& days);

// Whether `table` (a constant name, never outside text) is an ordinary table whose `ts`
// column compares with a number as a number: a stored table, not a view or a virtual
// table, whose `ts` is declared with any type but a text one. A text `ts` would compare
// with the day bounds as text, so no single range equals the days' ranges.
bool tsIsNumericColumn(sqlite3* db, const char* table);

// Whether every index of `table` that could serve "WHERE ts ... ORDER BY ts" keeps rows of
// equal ts in the order of a plain table scan: each index that involves `ts` (or an
// expression) is a full, ascending, BINARY index on `ts` alone, whose ties follow the row
// order. Under any other index a query sorted by ts may return ties in another order.
bool tsIndexesKeepScanOrder(sqlite3* db, const char* table);

// Whether the per-day statement `sql` prepares on `db` (it is not run) and names its result
// columns exactly `columns`, in order. A per-day statement that does not prepare gives no
// value for its day, for instance when it sorts by a column declared with a collation that
// this connection lacks, which a read that does not sort never needs; and a column that
// SQLite names otherwise (as the table spells it) reads as absent. Only when the statement
// prepares and names its columns so can one read of the table stand in for it.
bool perDayStatementReads(sqlite3* db, const std::string& sql,
                          std::initializer_list<const char*> columns);

// Whether `table` has a full, ascending, BINARY index on `ts` alone, through which a range
// of ts is read without scanning the table. Only then are several ranges cheaper than one.
bool hasPlainTsIndex(sqlite3* db, const char* table);

}  // namespace vantorel
