// The one-pass plan: the heart values of each needed window day from one read of hrSample
// and rrInterval.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <new>
#include <string>
#include <type_traits>

#include "store/heart_values.h"
#include "store/rows.h"
#include "store/samples/derivations.h"
#include "store/samples/per_day.h"
#include "store/samples/span_read.h"

namespace vantorel {
namespace {

using Values = std::vector<std::optional<double>>;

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

// A row's bpm cell ranked as "ORDER BY bpm" ranks it.
void addHrRow(HeartRateRanks& day, sqlite3_value* bpm) {
  switch (sqlite3_value_type(bpm)) {
    case SQLITE_INTEGER:
      day.addNumber(static_cast<double>(sqlite3_value_int64(bpm)));
      break;
    case SQLITE_FLOAT:
      day.addNumber(sqlite3_value_double(bpm));
      break;
    case SQLITE_NULL:
      day.addNull();
      break;
    default:  // text and blob
      day.addOther();
      break;
  }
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
    std::vector<HeartRateRanks> days(window.size());
    auto keep = [&](std::size_t day, double, sqlite3_value* bpm) {
      if (needed[day]) addHrRow(days[day], bpm);
    };
    if (readSpans(db, "hrSample", "bpm", spans, keep)) {
      Values values(window.size());
      for (std::size_t i = 0; i < window.size(); ++i) {
        if (needed[i]) values[i] = days[i].restingHr();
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
