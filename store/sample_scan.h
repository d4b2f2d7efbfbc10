// Resting heart rate and HRV for many window days from one read of each sample table.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <vector>

#include "store/day_calendar.h"

namespace vantorel {

// Per window day, what restingHrFromSamples(db, day.start, day.end) gives, for the days
// flagged in `needed` (same length as `window`); nullopt for the others. Reads hrSample
// once over the span of the needed days, keeping only their rows (8 bytes each); falls back
// to the per-day queries when that read could differ from them (see sample_plan.h, and a
// read that stops on an error). Never throws.
std::vector<std::optional<double>> restingHrByDay(sqlite3* db, const std::vector<WindowDay>& window,
                                                  const std::vector<bool>& needed);

// Per window day, what rmssdFromIntervals(db, day.start, day.end) gives, for the days
// flagged in `needed`; nullopt for the others. Reads rrInterval once over the span of the
// needed days (16 bytes a kept row) and orders each day's beats by ts with a stable sort,
// which keeps beats of equal ts in the order of the read, as SQLite's sort and a plain ts
// index do. Falls back to the per-day queries as restingHrByDay does, and also when an
// index could order equal times differently. Never throws.
std::vector<std::optional<double>> rmssdByDay(sqlite3* db, const std::vector<WindowDay>& window,
                                              const std::vector<bool>& needed);

}  // namespace vantorel
