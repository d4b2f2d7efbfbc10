// The per-day plan: one query per day and sample table, each read through the derivations.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/rows.h"
#include "store/samples/derivations.h"

namespace vantorel {

// The per-day statements: the heart-rate samples and the RR intervals with
// `start` <= ts < `end`, in ascending bpm and ts order.
std::string heartRateQuery(std::int64_t start, std::int64_t end);
std::string rrIntervalQuery(std::int64_t start, std::int64_t end);

// The resting heart rate (bpm) of the heart-rate samples with `start` <= ts < `end`: the
// sample at the resting position among them in ascending bpm order (HeartRateRanks).
// nullopt when there are too few samples, when the sample there has no numeric bpm, or when
// the table cannot be read. Runs one query on `db`; never throws.
std::optional<double> restingHrFromSamples(sqlite3* db, std::int64_t start, std::int64_t end);

// The same derivation over rows already read, which must be in ascending bpm order and
// carry the column "bpm".
std::optional<double> restingHrFromRows(const std::vector<Row>& samples);

// The RMSSD (ms) of the RR intervals with `start` <= ts < `end`, taken in ascending ts
// order, through RmssdChain; a row without numeric ts and rrMs is passed over. nullopt
// when the chain gives none or when the table cannot be read.
// Runs one query on `db`; never throws.
std::optional<double> rmssdFromIntervals(sqlite3* db, std::int64_t start, std::int64_t end);

// The same derivation over rows already read, in ascending ts order, with the columns
// "ts" and "rrMs". A ts that is not finite or whose whole seconds do not fit int64 is
// passed over like a missing one.
std::optional<double> rmssdFromRows(const std::vector<Row>& intervals);

}  // namespace vantorel
