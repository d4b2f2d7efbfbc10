// Seeded recorder databases with mixed cell kinds.
#include "tests/store/random_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "tests/store/derived_samples.h"

namespace vantorel::test {
namespace {

const char* const kUntyped = "CREATE TABLE hrSample (ts, bpm); CREATE TABLE rrInterval (ts, rrMs);";
const char* const kTsIndexes =
    "CREATE INDEX hrTs ON hrSample(ts); CREATE INDEX rrTs ON rrInterval(ts);";

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  double real(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine_);
  }
  bool chance(double p) { return real(0, 1) < p; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
  }
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

// A double as an SQL literal that SQLite reads as a real, even when it is whole.
std::string realLiteral(double value) {
  std::string text = sqlNumber(value);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

// A cell that is not a number: NULL, a text (sometimes one that spells a number) or a blob.
std::string oddCell(Random& random) {
  return random.pick<std::string>({"NULL", "NULL", "'72'", "'x'", "x'3f00'"});
}

// A ts near `at`: mostly an integer or a real, sometimes equal as an integer and a real.
std::string tsLiteral(Random& random, double at) {
  const int kind = random.between(0, 99);
  if (kind < 2) return oddCell(random);
  if (kind < 45) return std::to_string(static_cast<std::int64_t>(at));
  if (kind < 55) return realLiteral(static_cast<double>(static_cast<std::int64_t>(at)));
  return realLiteral(at);
}

std::string bpmLiteral(Random& random, double nullShare, double textShare) {
  if (random.chance(nullShare)) return "NULL";
  if (random.chance(textShare)) return oddCell(random);
  const int bpm = random.between(40, 95);
  return random.chance(0.7) ? std::to_string(bpm) : realLiteral(bpm + random.between(0, 1) * 0.5);
}

std::string rrLiteral(Random& random) {
  const int kind = random.between(0, 99);
  if (kind < 6)
    return random.pick<std::string>({"299.9", "300.0", "300", "2000", "2000.0", "2000.1"});
  if (kind < 8) return random.pick<std::string>({"250", "2500.5"});
  if (kind < 13) return oddCell(random);
  if (kind < 25) return std::to_string(random.between(600, 1100));
  return realLiteral(std::round(random.real(600, 1100) * 100) / 100);
}

// Where in [start, end) a day's rows fall: anywhere, or crowded at either edge, and a few
// just outside it.
double sampleTime(Random& random, double start, double end) {
  switch (random.between(0, 9)) {
    case 0:
      return start + random.real(-2, 30);
    case 1:
      return end + random.real(-30, 2);
    default:
      return start + random.real(0, end - start);
  }
}

void heartRateDay(Random& random, std::vector<std::string>& rows, double start, double end) {
  const int count = random.pick<int>({0, 0, 20, 59, 60, 61, 75, 100, 140});
  const double nullShare = random.pick<double>({0.0, 0.03, 0.1});
  const double textShare = random.pick<double>({0.0, 0.02, 0.9});
  for (int i = 0; i < count; ++i) {
    rows.push_back("(" + tsLiteral(random, sampleTime(random, start, end)) + ", " +
                   bpmLiteral(random, nullShare, textShare) + ")");
  }
}

// A run of beats: whole-second times (ties), fractional ones, or both, with the odd gap
// that breaks the chain.
void rrChain(Random& random, std::vector<std::string>& rows, double start, double end) {
  double t = sampleTime(random, start, end);
  const int count = random.between(30, 110);
  const int timing = random.between(0, 2);
  for (int i = 0; i < count; ++i) {
    t += random.chance(0.03) ? random.real(3, 5) : random.real(0.3, 1.3);
    const double at = timing == 0 ? std::floor(t) : timing == 1 ? std::round(t * 1000) / 1000 : t;
    rows.push_back("(" + tsLiteral(random, at) + ", " + rrLiteral(random) + ")");
  }
}

std::string metricValue(Random& random, int low, int high) {
  const int kind = random.between(0, 9);
  if (kind < 4) return "NULL";
  if (kind == 4) return "'x'";
  if (kind == 5) return "0";
  return random.chance(0.5) ? std::to_string(random.between(low, high))
                            : realLiteral(random.real(low, high));
}

void metricRows(Random& random, std::vector<std::string>& rows, const std::string& day) {
  const int count = random.pick<int>({0, 0, 1, 1, 2, 3});
  for (int i = 0; i < count; ++i) {
    rows.push_back(
        "(" + random.pick<std::string>({"'my-kordo'", "'my-kordo-vesk'", "'band'", "NULL"}) +
        ", '" + day + "', " + metricValue(random, 40, 80) + ", " + metricValue(random, 10, 90) +
        ", " + metricValue(random, 0, 100) + ", " + metricValue(random, 90, 100) + ")");
  }
}

std::string insert(const std::string& head, std::vector<std::string> rows, Random& random) {
  if (rows.empty()) return "";
  // Rowid order is the order of a plain scan, and of ties after a sort.
  if (random.chance(0.5)) std::shuffle(rows.begin(), rows.end(), random.engine());
  std::string sql = head;
  for (std::size_t i = 0; i < rows.size(); ++i) sql += (i ? ", " : " ") + rows[i];
  return sql + ";";
}

// The recorder's own collation: byte order, so that only its name is unknown to a reader.
int recorderOrder(void*, int leftLength, const void* left, int rightLength, const void* right) {
  const int common =
      std::memcmp(left, right, static_cast<std::size_t>(std::min(leftLength, rightLength)));
  return common != 0 ? common : leftLength - rightLength;
}

}  // namespace

const std::vector<SampleSchema>& sampleSchemas() {
  const std::string untyped = kUntyped;
  static const std::vector<SampleSchema> schemas = {
      {"untyped", untyped},
      {"untyped, ts indexes", untyped + kTsIndexes},
      {"untyped, ts indexes, analysed", untyped + kTsIndexes, "hrSample", "rrInterval", true},
      {"INTEGER and REAL ts",
       "CREATE TABLE hrSample (ts INTEGER, bpm); CREATE TABLE rrInterval (ts REAL, rrMs);"},
      {"typed, id keys, ts indexes",
       "CREATE TABLE hrSample (id INTEGER PRIMARY KEY, ts NUMERIC, bpm INTEGER);"
       "CREATE TABLE rrInterval (id INTEGER PRIMARY KEY, ts DOUBLE, rrMs REAL);" +
           std::string(kTsIndexes)},
      {"TEXT ts", "CREATE TABLE hrSample (ts TEXT, bpm); CREATE TABLE rrInterval (ts TEXT, rrMs);"},
      {"TEXT ts, indexes",
       "CREATE TABLE hrSample (ts VARCHAR(20), bpm); CREATE TABLE rrInterval (ts CLOB, rrMs);" +
           std::string(kTsIndexes)},
      {"descending ts indexes", untyped + "CREATE INDEX hrTs ON hrSample(ts DESC);"
                                          "CREATE INDEX rrTs ON rrInterval(ts DESC);"},
      {"composite indexes",
       untyped + "CREATE INDEX hrTsBpm ON hrSample(ts, bpm);"
                 "CREATE INDEX rrTsRr ON rrInterval(ts, rrMs);"
                 "CREATE INDEX rrRrTs ON rrInterval(rrMs, ts);",
       "hrSample", "rrInterval", true},
      {"other spellings", "CREATE TABLE hrSample (TS, BPM); CREATE TABLE rrInterval (Ts, RRMS);"},
      {"views",
       "CREATE TABLE hrRaw (ts, bpm); CREATE TABLE rrRaw (ts, rrMs);"
       "CREATE VIEW hrSample AS SELECT ts, bpm FROM hrRaw;"
       "CREATE VIEW rrInterval AS SELECT ts, rrMs FROM rrRaw ORDER BY rrMs;",
       "hrRaw", "rrRaw"},
      // Declared by a recorder that registered a collation of its own, which the helper's
      // connection does not have: a statement that sorts bpm by it fails to prepare, so the
      // per-day heart-rate query gives no value for any day. No statement sorts rrMs, so
      // its collation changes nothing.
      {"bpm with the recorder's collation",
       "CREATE TABLE hrSample (ts, bpm COLLATE recorderOrder);"
       "CREATE TABLE rrInterval (ts, rrMs COLLATE recorderOrder);"},
      {"bpm with the recorder's collation, ts indexes",
       "CREATE TABLE hrSample (ts, bpm COLLATE recorderOrder);"
       "CREATE TABLE rrInterval (ts, rrMs COLLATE recorderOrder);" +
           std::string(kTsIndexes)},
      {"no sample tables", "CREATE TABLE hrRaw (ts, bpm); CREATE TABLE rrRaw (ts, rrMs);", "hrRaw",
       "rrRaw"},
  };
  return schemas;
}

void fillRandomRecorder(SqliteFixture& db, const SampleSchema& schema,
                        const std::vector<WindowDay>& window, std::uint32_t seed) {
  Random random(seed);
  sqlite3_create_collation(db.db(), "recorderOrder", SQLITE_UTF8, nullptr, recorderOrder);
  // Small pages and a small cache make SQLite's sort spill to merged runs on disk.
  if (random.chance(0.5)) db.exec("PRAGMA page_size = 512; PRAGMA default_cache_size = 10;");
  db.exec("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;");  // a test file: no syncs
  db.exec(std::string("BEGIN;") + kRecorderSchema + "DROP TABLE hrSample; DROP TABLE rrInterval;" +
          schema.sql + "COMMIT;");
  std::vector<std::string> hr, rr, metrics;
  for (const WindowDay& day : window) {
    const auto start = static_cast<double>(day.start);
    const auto end = static_cast<double>(day.end);
    heartRateDay(random, hr, start, end);
    while (random.chance(0.6)) rrChain(random, rr, start, end);
    metricRows(random, metrics, day.day);
  }
  if (!window.empty()) {  // the hours either side of the window
    heartRateDay(random, hr, static_cast<double>(window.front().start) - 3600,
                 static_cast<double>(window.front().start));
    rrChain(random, rr, static_cast<double>(window.back().end),
            static_cast<double>(window.back().end) + 3600);
  }
  db.exec("BEGIN;" +
          insert(std::string("INSERT INTO ") + schema.hrTable + " (ts, bpm) VALUES", hr, random) +
          insert(std::string("INSERT INTO ") + schema.rrTable + " (ts, rrMs) VALUES", rr, random) +
          insert("INSERT INTO dailyMetric (deviceId, day, restingHr, avgHrv, recovery, spo2Pct) "
                 "VALUES",
                 metrics, random) +
          "COMMIT;");
  if (schema.analyze) db.exec("ANALYZE;");
}

}  // namespace vantorel::test
