// SQL builders for heart-rate and RR-interval fixtures shared by the store tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::test {

// Inserts `count` hrSample rows one second apart from `start`, with bpm firstBpm,
// firstBpm + 1, ...; the highest is inserted first, so only the query's order sorts them.
std::string hrSamplesSql(std::int64_t start, int count, int firstBpm);

// One rrInterval row as SQL literals, e.g. {"100.9", "800"} or {"101", "NULL"}.
struct Beat {
  std::string ts;
  std::string rrMs;
};

// `count` beats one second apart from `start`, whose intervals alternate `first` and
// `second` ms: each pair of neighbours differs by |first - second|.
std::vector<Beat> alternatingBeats(double start, int count, double first = 800,
                                   double second = 810);

// Inserts the beats into rrInterval in the given order, in one transaction.
std::string rrIntervalsSql(const std::vector<Beat>& beats);

// A double as an SQL literal that reads back as the same double.
std::string sqlNumber(double value);

}  // namespace vantorel::test
