// Seeded recorder databases whose sample and metric cells mix every kind, for holding the
// daily section's two query plans to each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sqlite_fixture.h"
#include "zone/day_calendar.h"

namespace vantorel::test {

// How the sample tables are declared and indexed, and where rows go in.
struct SampleSchema {
  const char* name;
  std::string sql;  // creates hrSample and rrInterval (as tables or views) and any indexes
  const char* hrTable = "hrSample";  // where heart-rate rows are inserted
  const char* rrTable = "rrInterval";
  bool analyze = false;  // ANALYZE after filling, so the planner weighs the indexes
};

// Plain tables (untyped, INTEGER/REAL/NUMERIC ts, with and without ts indexes, analysed)
// and the shapes the one-pass read must not be trusted with (TEXT ts, descending and
// composite indexes, other column spellings, views, a bpm collation that only the recorder
// has, missing tables).
const std::vector<SampleSchema>& sampleSchemas();

// Gives an empty database (a fixture made without schema) the recorder schema, with
// hrSample and rrInterval as `schema` makes them, and fills it with rows for the days of `window`
// and the hours around it: heart rate and RR chains with duplicate, fractional and out-of-order
// times, NULL, text and blob cells, RR intervals at and beyond the accepted bounds, and dailyMetric
// rows of several devices that sometimes carry the resting heart rate and HRV. The same seed gives
// the same rows.
void fillRandomRecorder(SqliteFixture& db, const SampleSchema& schema,
                        const std::vector<WindowDay>& window, std::uint32_t seed);

}  // namespace vantorel::test
