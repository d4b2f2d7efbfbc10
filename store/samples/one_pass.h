// The one-pass plan: the heart values of each window day (resting heart rate, HRV) from one
// read of each sample table, through the same derivations as the per-day plan.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <vector>

#include "zone/day_calendar.h"

namespace vantorel {

// Per window day, what restingHrFromSamples(db, day.start, day.end) gives, for the days
// flagged in `needed` (same length as `window`); nullopt for the others. Reads hrSample
// once per run of consecutive needed days when a plain index on ts serves those ranges,
// else once over the span from the first needed day to the last (without an index every
// read scans the whole table), and keeps only the needed days' rows (8 bytes each). Falls
// back to the per-day queries when those reads could differ from them (see span_read.h:
// among them a per-day statement that does not prepare), and when a read stops on an
// error. Never throws.
std::vector<std::optional<double>> restingHrByDay(sqlite3* db, const std::vector<WindowDay>& window,
                                                  const std::vector<bool>& needed);

// Per window day, what rmssdFromIntervals(db, day.start, day.end) gives, for the days
// flagged in `needed`; nullopt for the others. Reads rrInterval as restingHrByDay reads
// hrSample and feeds each day's beats to the RMSSD chain as they arrive, keeping none, as
// long as they arrive in ts order (as through a plain ts index, or from a table written in
// time order). The days whose beats came out of order are read once more, into a buffer
// (16 bytes a beat), and sorted by ts with a stable sort, which keeps beats of equal ts in
// the order of the read, as SQLite's sort and a plain ts index do. Falls back to the
// per-day queries as restingHrByDay does, and also when an index could order equal times
// differently. Never throws.
std::vector<std::optional<double>> rmssdByDay(sqlite3* db, const std::vector<WindowDay>& window,
                                              const std::vector<bool>& needed);

}  // namespace vantorel
