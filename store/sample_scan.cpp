// Reads of hrSample and rrInterval over the window's needed days, bucketed into days.
#include "store/sample_scan.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <new>
#include <string>
#include <type_traits>

#include "store/derived.h"
#include "store/rows.h"
#include "store/sample_plan.h"

namespace vantorel {
namespace {

using Values = std::vector<std::optional<double>>;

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

// The state of one read, reached from the SQL function that SQLite calls for each row.
template <class Visit>
struct SpanRead {
  DaySpan& span;
  Visit& visit;
  bool exact = true;
};

// Hands the row's day, its ts as a double and its value cell to the visitor. A ts that is
// not a number, or one outside the span, would mean the range compared otherwise than
// numerically: the read stops and counts as not exact.
template <class Visit>
void visitRow(sqlite3_context* context, int, sqlite3_value** cells) {
  auto& read = *static_cast<SpanRead<Visit>*>(sqlite3_user_data(context));
  std::size_t day = kNoDay;
  double ts = 0.0;
  switch (sqlite3_value_type(cells[0])) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 whole = sqlite3_value_int64(cells[0]);
      day = read.span.locate(static_cast<std::int64_t>(whole));
      ts = static_cast<double>(whole);  // exact inside the span
      break;
    }
    case SQLITE_FLOAT:
      ts = sqlite3_value_double(cells[0]);
      day = read.span.locate(ts);
      break;
    default:
      break;
  }
  try {
    if (day != kNoDay) {
      read.visit(day, ts, cells[1]);
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  read.exact = false;
  sqlite3_result_error(context, "not exact", -1);  // ends the statement
}

void noResult(sqlite3_context* context) { sqlite3_result_null(context); }

// The name under which the row visitor is registered on the connection while a read runs.
constexpr const char* kRowFunction = "vantorel_span_row";

// Registers the visitor of one read as an SQL function of the connection, and removes it.
class RowFunction {
 public:
  RowFunction(sqlite3* db, void* read, void (*step)(sqlite3_context*, int, sqlite3_value**))
      : db_(db),
        registered_(sqlite3_create_function_v2(db, kRowFunction, 2, kFlags, read, nullptr, step,
                                               noResult, nullptr) == SQLITE_OK) {}
  ~RowFunction() {
    sqlite3_create_function_v2(db_, kRowFunction, 2, kFlags, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
  }
  RowFunction(const RowFunction&) = delete;
  RowFunction& operator=(const RowFunction&) = delete;
  bool registered() const { return registered_; }

 private:
  static constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  sqlite3* db_;
  bool registered_;
};

// Reads the rows of `table` with ts in the span, calling visit(day, ts, value cell) for
// each. SQLite calls the visitor from inside the scan, as an aggregate, so no row crosses
// the statement interface. False, after reading rows or not, when the one read cannot
// stand in for the per-day queries: the statement does not prepare, a ts is not a number
// inside the span, or the read stops on an error.
template <class Visit>
bool readSpan(sqlite3* db, const char* table, const char* column, DaySpan& span, Visit&& visit) {
  const std::string from = std::string(" FROM ") + table +
                           " WHERE ts >= " + std::to_string(span.begin()) + " AND ts < " +
                           std::to_string(span.end()) + ";";
  SpanRead<std::remove_reference_t<Visit>> read{span, visit};
  const RowFunction function(db, &read, visitRow<std::remove_reference_t<Visit>>);
  if (!function.registered()) return false;
  const std::string sql = std::string("SELECT ") + kRowFunction + "(ts, " + column + ")" + from;
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  StatementHandle statement(raw);
  if (prepared != SQLITE_OK || !statement) return false;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE && read.exact;
}

// What the per-day query gives for every needed day: the reference plan.
template <class PerDay>
Values perDayQueries(sqlite3* db, const std::vector<WindowDay>& window,
                     const std::vector<bool>& needed, PerDay perDay) {
  Values values(window.size());
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (needed[i]) values[i] = perDay(db, window[i].start, window[i].end);
  }
  return values;
}

// One day's heart-rate rows as "ORDER BY bpm" would rank them: NULLs first, then numbers,
// then texts and blobs. Only the numbers are kept.
struct HrDay {
  std::size_t rows = 0;
  std::size_t nulls = 0;
  std::deque<double> numbers;  // no reallocation peak while a day fills
};

void addHrRow(HrDay& day, sqlite3_value* bpm) {
  ++day.rows;
  switch (sqlite3_value_type(bpm)) {
    case SQLITE_INTEGER:
      day.numbers.push_back(static_cast<double>(sqlite3_value_int64(bpm)));
      break;
    case SQLITE_FLOAT:
      day.numbers.push_back(sqlite3_value_double(bpm));
      break;
    case SQLITE_NULL:
      ++day.nulls;
      break;
    default:  // text and blob: counted, and ranked after every number
      break;
  }
}

// Integers and reals that SQLite ranks apart but that meet as one double give that double
// either way, so picking among the doubles gives the value of the row at the position.
std::optional<double> restingHr(HrDay& day) {
  const std::optional<std::size_t> position = restingHrPosition(day.rows);
  if (!position || *position < day.nulls) return std::nullopt;
  const std::size_t rank = *position - day.nulls;
  if (rank >= day.numbers.size()) return std::nullopt;  // a text or blob bpm
  auto nth = day.numbers.begin() + static_cast<std::ptrdiff_t>(rank);
  std::nth_element(day.numbers.begin(), nth, day.numbers.end());
  return *nth;
}

// A beat with numbers in both columns; rows without them never change the RMSSD state.
struct Beat {
  double ts;
  double intervalMs;
};

// The interval of a row; nullopt, so that the row is passed over as the per-day derivation
// passes it over, when rrMs is not a number.
std::optional<double> numericInterval(sqlite3_value* rrMs) {
  switch (sqlite3_value_type(rrMs)) {
    case SQLITE_INTEGER:
      return static_cast<double>(sqlite3_value_int64(rrMs));
    case SQLITE_FLOAT:
      return sqlite3_value_double(rrMs);
    default:
      return std::nullopt;
  }
}

// One day's beats fed to the chain as they arrive, for as long as they arrive in ts order:
// beats of equal ts then stand in the order of the read, as a stable sort would leave
// them, so the chain sees what the sorted day gives it. A day whose beats come out of
// order is given up here and read again into a buffer.
class StreamedDay {
 public:
  void add(double ts, double intervalMs) {
    if (!inOrder_) return;
    if (started_ && ts < lastTs_) {
      inOrder_ = false;
      return;
    }
    started_ = true;
    lastTs_ = ts;
    chain_.add(ts, intervalMs);
  }
  bool inOrder() const { return inOrder_; }
  std::optional<double> value() const { return chain_.value(); }

 private:
  RmssdChain chain_;
  double lastTs_ = 0.0;
  bool started_ = false;
  bool inOrder_ = true;
};

std::optional<double> rmssd(std::deque<Beat>& beats) {
  auto earlier = [](const Beat& a, const Beat& b) { return a.ts < b.ts; };
  RmssdChain chain;
  if (std::is_sorted(beats.begin(), beats.end(), earlier)) {
    for (const Beat& beat : beats) chain.add(beat.ts, beat.intervalMs);
    return chain.value();
  }
  std::vector<Beat> sorted(beats.begin(), beats.end());
  beats = {};
  std::stable_sort(sorted.begin(), sorted.end(), earlier);
  for (const Beat& beat : sorted) chain.add(beat.ts, beat.intervalMs);
  return chain.value();
}

bool noneNeeded(const std::vector<bool>& needed) {
  return std::find(needed.begin(), needed.end(), true) == needed.end();
}

// The first flagged day; there must be one.
const WindowDay& firstNeeded(const std::vector<WindowDay>& window,
                             const std::vector<bool>& needed) {
  return window[static_cast<std::size_t>(std::find(needed.begin(), needed.end(), true) -
                                         needed.begin())];
}

// The spans to read: without a usable index every read is a full scan, so one span runs
// from the first needed day to the last; with one, each run of consecutive needed days is
// a range of its own and the unneeded days between them are never read. Empty when no day
// is needed.
std::vector<DaySpan> spansToRead(const std::vector<WindowDay>& window,
                                 const std::vector<bool>& needed, bool perRun) {
  std::vector<DaySpan> spans;
  std::size_t i = 0;
  while (true) {
    const auto first = static_cast<std::size_t>(
        std::find(needed.begin() + static_cast<std::ptrdiff_t>(i), needed.end(), true) -
        needed.begin());
    if (first == needed.size()) break;
    auto last = static_cast<std::size_t>(
        std::find(needed.begin() + static_cast<std::ptrdiff_t>(first), needed.end(), false) -
        needed.begin());
    if (!perRun) {
      last = static_cast<std::size_t>(std::find(needed.rbegin(), needed.rend(), true).base() -
                                      needed.begin());
    }
    spans.emplace_back(window, first, last);
    i = last;
  }
  return spans;
}

// Reads every span (see readSpan); false when any read cannot stand in for the per-day
// queries, or when some span's days do not follow on from each other.
template <class Visit>
bool readSpans(sqlite3* db, const char* table, const char* column, std::vector<DaySpan>& spans,
               Visit&& visit) {
  for (DaySpan& span : spans) {
    if (!span.usable() || !readSpan(db, table, column, span, visit)) return false;
  }
  return true;
}

// The RMSSD of each flagged day from its beats read into a buffer and sorted by ts with a
// stable sort; nullopt when the read cannot stand in for the per-day queries.
std::optional<Values> bufferedRmssd(sqlite3* db, const std::vector<WindowDay>& window,
                                    const std::vector<bool>& needed, bool perRun) {
  std::vector<DaySpan> spans = spansToRead(window, needed, perRun);
  std::vector<std::deque<Beat>> days(window.size());
  auto keep = [&](std::size_t day, double ts, sqlite3_value* rrMs) {
    if (!needed[day]) return;
    if (const std::optional<double> intervalMs = numericInterval(rrMs)) {
      days[day].push_back({ts, *intervalMs});
    }
  };
  if (!readSpans(db, "rrInterval", "rrMs", spans, keep)) return std::nullopt;
  Values values(window.size());
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (needed[i]) values[i] = rmssd(days[i]);
    days[i] = {};  // each day's beats go once its value is known
  }
  return values;
}

}  // namespace

Values restingHrByDay(sqlite3* db, const std::vector<WindowDay>& window,
                      const std::vector<bool>& needed) {
  if (noneNeeded(needed)) return Values(window.size());
  const WindowDay& first = firstNeeded(window, needed);
  if (tsIsNumericColumn(db, "hrSample") &&
      perDayStatementReads(db, heartRateQuery(first.start, first.end), {"bpm"})) {
    std::vector<DaySpan> spans = spansToRead(window, needed, hasPlainTsIndex(db, "hrSample"));
    std::vector<HrDay> days(window.size());
    auto keep = [&](std::size_t day, double, sqlite3_value* bpm) {
      if (needed[day]) addHrRow(days[day], bpm);
    };
    if (readSpans(db, "hrSample", "bpm", spans, keep)) {
      Values values(window.size());
      for (std::size_t i = 0; i < window.size(); ++i) {
        if (needed[i]) values[i] = restingHr(days[i]);
      }
      return values;
    }
  }
  return perDayQueries(db, window, needed, restingHrFromSamples);
}

Values rmssdByDay(sqlite3* db, const std::vector<WindowDay>& window,
                  const std::vector<bool>& needed) {
  if (noneNeeded(needed)) return Values(window.size());
  const WindowDay& first = firstNeeded(window, needed);
  if (tsIsNumericColumn(db, "rrInterval") && tsIndexesKeepScanOrder(db, "rrInterval") &&
      perDayStatementReads(db, rrIntervalQuery(first.start, first.end), {"ts", "rrMs"})) {
    const bool perRun = hasPlainTsIndex(db, "rrInterval");
    std::vector<DaySpan> spans = spansToRead(window, needed, perRun);
    std::vector<StreamedDay> days(window.size());
    auto stream = [&](std::size_t day, double ts, sqlite3_value* rrMs) {
      if (!needed[day]) return;
      if (const std::optional<double> intervalMs = numericInterval(rrMs)) {
        days[day].add(ts, *intervalMs);
      }
    };
    if (readSpans(db, "rrInterval", "rrMs", spans, stream)) {
      Values values(window.size());
      std::vector<bool> outOfOrder(window.size(), false);
      for (std::size_t i = 0; i < window.size(); ++i) {
        if (!needed[i]) continue;
        if (days[i].inOrder()) {
          values[i] = days[i].value();
        } else {
          outOfOrder[i] = true;
        }
      }
      if (noneNeeded(outOfOrder)) return values;
      if (const std::optional<Values> buffered = bufferedRmssd(db, window, outOfOrder, perRun)) {
        for (std::size_t i = 0; i < window.size(); ++i) {
          if (outOfOrder[i]) values[i] = (*buffered)[i];
        }
        return values;
      }
    }
  }
  return perDayQueries(db, window, needed, rmssdFromIntervals);
}

}  // namespace vantorel
