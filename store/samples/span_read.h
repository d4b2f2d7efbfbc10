// One read of a sample table over runs of window days, each row handed over with its day:
// when such reads answer exactly as the per-day queries do, which spans to read, and the
// read itself, with SQLite calling back for every row.
#pragma once

#ifndef VANTOREL_SAMPLES_PRIVATE
#error "store/samples/ headers are private to store/samples/*.cpp: include store/heart_values.h"
#endif

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "store/rows.h"
#include "zone/day_calendar.h"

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

constexpr std::size_t kNoDay = static_cast<std::size_t>(-1);

// A run of consecutive window days, [first, last), and which of them holds a given ts.
class DaySpan {
 public:
  DaySpan(const std::vector<WindowDay>& window, std::size_t first, std::size_t last)
      : first_(first),
        bounds_(contiguousBounds({window.begin() + static_cast<std::ptrdiff_t>(first),
                                  window.begin() + static_cast<std::ptrdiff_t>(last)})) {
    // Exact: contiguousBounds keeps every boundary below 2^53 in magnitude.
    for (std::int64_t bound : bounds_) doubleBounds_.push_back(static_cast<double>(bound));
  }

  // False when the days do not follow on from each other.
  bool usable() const { return !bounds_.empty(); }
  std::int64_t begin() const { return bounds_.front(); }
  std::int64_t end() const { return bounds_.back(); }

  // The window index of the day holding `ts`, or kNoDay when it lies outside the span.
  // Integers compare with integers and doubles with exact doubles, as SQLite compares them.
  std::size_t locate(std::int64_t ts) { return locateIn(bounds_, ts); }
  std::size_t locate(double ts) { return locateIn(doubleBounds_, ts); }

 private:
  template <class T>
  std::size_t locateIn(const std::vector<T>& bounds, T ts) {
    // Rows mostly arrive in time order, so the last day found is the first guess.
    if (!(ts >= bounds[hint_] && ts < bounds[hint_ + 1])) {
      auto above = std::upper_bound(bounds.begin(), bounds.end(), ts);
      if (above == bounds.begin() || above == bounds.end()) return kNoDay;
      hint_ = static_cast<std::size_t>(above - bounds.begin()) - 1;
    }
    return first_ + hint_;
  }

  std::size_t first_ = 0;
  std::size_t hint_ = 0;
  std::vector<std::int64_t> bounds_;
  std::vector<double> doubleBounds_;
};

// Whether no day is flagged.
bool noneNeeded(const std::vector<bool>& needed);

// The first flagged day; there must be one.
const WindowDay& firstNeeded(const std::vector<WindowDay>& window, const std::vector<bool>& needed);

// The spans to read: without a usable index every read is a full scan, so one span runs
// from the first needed day to the last; with one (`perRun`), each run of consecutive needed
// days is a range of its own and the unneeded days between them are never read. Empty when
// no day is needed.
std::vector<DaySpan> spansToRead(const std::vector<WindowDay>& window,
                                 const std::vector<bool>& needed, bool perRun);

class RowVisitor;

// A callable that takes a row as RowVisitor hands it over (RowVisitor itself copies instead).
template <class Visit>
concept RowCallable = !std::is_same_v<std::remove_cvref_t<Visit>, RowVisitor> &&
                      std::is_invocable_v<Visit&, std::size_t, double, sqlite3_value*>;

// What one read hands every row to: visit(day, ts, value cell), with the row's window day,
// its ts as a double and the cell of the value column. Refers to the callable, which must
// outlive the read; one indirect call a row keeps the read itself out of this header.
class RowVisitor {
 public:
  // Implicit, so that a lambda stands where a RowVisitor is asked for.
  template <RowCallable Visit>
  RowVisitor(Visit& visit)
      : target_(&visit), call_([](void* target, std::size_t day, double ts, sqlite3_value* cell) {
          (*static_cast<Visit*>(target))(day, ts, cell);
        }) {}

  void operator()(std::size_t day, double ts, sqlite3_value* cell) const {
    call_(target_, day, ts, cell);
  }

 private:
  void* target_;
  void (*call_)(void*, std::size_t, double, sqlite3_value*);
};

// Reads the rows of `table` with ts in each span, handing every row's `column` cell to
// `visit`. SQLite calls the visitor from inside the scan, as an aggregate, so no row crosses
// the statement interface. False, after reading rows or not, when the reads cannot stand in
// for the per-day queries: some span's days do not follow on from each other, a statement
// does not prepare, a ts is not a number inside its span, or a read stops on an error (the
// visitor running out of memory among them).
bool readSpans(sqlite3* db, const char* table, const char* column, std::vector<DaySpan>& spans,
               RowVisitor visit);

}  // namespace vantorel
