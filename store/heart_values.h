// The heart values of window days from raw samples, resting heart rate and HRV (RMSSD), and
// the daily array they complete. Two plans give the same values: one query per day and
// sample table (the plain way, which a reference build of the daily array reads), and one
// read of each sample table for the whole window (what dailyRecords reads).
// This is the one header of store/samples/: the headers inside that folder are private to
// its own sources and refuse to be included elsewhere.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "store/rows.h"
#include "zone/day_calendar.h"

namespace vantorel {

// The per-day plan.

// The resting heart rate (bpm) of the heart-rate samples with `start` <= ts < `end`: the
// sample at the resting position among them in ascending bpm order (the rule of
// HeartRateRanks, store/samples/derivations.h). nullopt when there are too few samples,
// when the sample there has no numeric bpm, or when the table cannot be read. Runs one
// query on `db`; never throws.
std::optional<double> restingHrFromSamples(sqlite3* db, std::int64_t start, std::int64_t end);

// The same derivation over rows already read, which must be in ascending bpm order and
// carry the column "bpm".
std::optional<double> restingHrFromRows(const std::vector<Row>& samples);

// The RMSSD (ms) of the RR intervals with `start` <= ts < `end`, taken in ascending ts
// order, through the RMSSD chain (RmssdChain, store/samples/derivations.h); a row without
// numeric ts and rrMs is passed over. nullopt when the chain gives none or when the table
// cannot be read. Runs one query on `db`; never throws.
std::optional<double> rmssdFromIntervals(sqlite3* db, std::int64_t start, std::int64_t end);

// The same derivation over rows already read, in ascending ts order, with the columns
// "ts" and "rrMs". A ts that is not finite or whose whole seconds do not fit int64 is
// passed over like a missing one.
std::optional<double> rmssdFromRows(const std::vector<Row>& intervals);

// The one-pass plan, through the same derivations.

// Per window day, what restingHrFromSamples(db, day.start, day.end) gives, for the days
// flagged in `needed` (same length as `window`); nullopt for the others. Reads hrSample
// once per run of consecutive needed days when a plain index on ts serves those ranges,
// else once over the span from the first needed day to the last (without an index every
// read scans the whole table), and keeps only the needed days' rows (8 bytes each). Falls
// back to the per-day queries when those reads could differ from them (among them when a
// per-day statement does not prepare, or ts is a text column), and when a read stops on an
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

// The daily array, with the sample values from either plan.

// The resting heart rate and HRV that a day's samples give, where its merged row lacks them.
struct SampleValues {
  std::optional<double> rhr, hrv;
};

// Which days' merged rows lack a resting heart rate and which lack an HRV.
struct SampleGaps {
  std::vector<bool> rhr, hrv;
};

// Fills SampleValues for every window day; only the days flagged in SampleGaps need be read.
using SampleSource = std::vector<SampleValues> (*)(sqlite3*, const std::vector<WindowDay>&,
                                                   const SampleGaps&);

// The `daily` array as dailyRecords describes it, with the sample values from `source`.
nlohmann::json dailyRecordsFrom(sqlite3* db, const std::vector<WindowDay>& window,
                                SampleSource source);

}  // namespace vantorel
