// SQL builders for heart-rate and RR-interval fixtures.
#include "tests/support/derived_samples.h"

#include <sstream>

namespace vantorel::test {

std::string hrSamplesSql(std::int64_t start, int count, int firstBpm) {
  std::string sql = "INSERT INTO hrSample (ts, bpm) VALUES ";
  for (int i = count - 1; i >= 0; --i) {
    sql += "(" + std::to_string(start + i) + ", " + std::to_string(firstBpm + i) + ")";
    sql += i > 0 ? ", " : ";";
  }
  return count > 0 ? sql : "";
}

std::vector<Beat> alternatingBeats(double start, int count, double first, double second) {
  std::vector<Beat> beats;
  for (int i = 0; i < count; ++i) {
    beats.push_back({sqlNumber(start + i), sqlNumber(i % 2 == 0 ? first : second)});
  }
  return beats;
}

std::string rrIntervalsSql(const std::vector<Beat>& beats) {
  std::string sql = "BEGIN;";
  for (const Beat& beat : beats) {
    sql += "INSERT INTO rrInterval (ts, rrMs) VALUES (" + beat.ts + ", " + beat.rrMs + ");";
  }
  return sql + "COMMIT;";
}

std::string sqlNumber(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

}  // namespace vantorel::test
