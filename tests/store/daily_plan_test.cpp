// The one-pass daily plan held to the per-day reference plan, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "store/daily.h"
#include "store/database.h"
#include "store/heart_values.h"
#include "tests/support/daily_reference.h"
#include "tests/support/derived_samples.h"
#include "tests/support/random_recorder.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

// A time zone and a pinned clock.
struct Clock {
  const char* zone;
  double now;
};

// Windows that hold a day on which the clocks change (both ways, by an hour or by half an
// hour, and one whose midnight is skipped), and one that holds none.
const Clock kClocks[] = {
    {"Europe/Berlin", 1775131200},        // 2026-04-02: 29 March is 23 hours
    {"Europe/Berlin", 1793188800},        // 2026-10-28: 25 October is 25 hours
    {"America/New_York", 1773331200},     // 2026-03-12
    {"America/New_York", 1793894400},     // 2026-11-05
    {"Australia/Lord_Howe", 1775786400},  // 2026-04-10: a 24.5-hour day
    {"Australia/Lord_Howe", 1791424800},  // 2026-10-08: a 23.5-hour day
    {"America/Santiago", 1775836800},     // 2026-04-10
    {"America/Santiago", 1789056000},     // 2026-09-10: 6 September starts at 01:00
    {"UTC", 1797768000},                  // 2026-12-20
};

int statementTrace(unsigned, void* context, void* statement, void*) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  static_cast<std::vector<std::string>*>(context)->push_back(sql ? sql : "");
  return 0;
}

// Both plans' daily arrays as text, and the statements that the one-pass plan ran. The
// documents round the HRV to whole milliseconds, so the derived values of every day are
// compared as well, to the last bit: once with every day needed, and once with only some,
// in runs with gaps between them.
struct PlanResults {
  std::string onePass, literal;
  std::vector<std::string> onePassStatements;
  std::string onePassValues, literalValues;
  std::vector<bool> someDays;
  std::string someDaysOnePassValues, someDaysLiteralValues;
  std::vector<std::string> someDaysStatements;
};

std::string valuesText(const std::vector<std::optional<double>>& values) {
  std::string text;
  for (const std::optional<double>& value : values) {
    text += value ? test::sqlNumber(*value) + " " : "- ";
  }
  return text;
}

// The days flagged in a mask drawn from `seed`: runs of one to four days, gaps of one to
// three, starting with either.
std::vector<bool> someDaysOf(std::size_t days, std::uint32_t seed) {
  std::vector<bool> needed;
  bool flag = seed % 2 == 0;
  std::uint32_t state = seed * 2654435761u + 1;
  while (needed.size() < days) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = 1 + (state >> 16) % (flag ? 4 : 3);
    for (std::size_t i = 0; i < length && needed.size() < days; ++i) needed.push_back(flag);
    flag = !flag;
  }
  return needed;
}

// Every flagged day's resting heart rate and RMSSD from the samples alone, by both plans,
// and the statements that the one-pass derivations ran.
void compareDerivedValues(sqlite3* db, const std::vector<WindowDay>& window,
                          const std::vector<bool>& needed, std::string& onePass,
                          std::string& literal, std::vector<std::string>* statements) {
  if (statements) sqlite3_trace_v2(db, SQLITE_TRACE_STMT, statementTrace, statements);
  onePass = valuesText(restingHrByDay(db, window, needed)) + "| " +
            valuesText(rmssdByDay(db, window, needed));
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  std::vector<std::optional<double>> rhr(window.size()), hrv(window.size());
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (!needed[i]) continue;
    rhr[i] = restingHrFromSamples(db, window[i].start, window[i].end);
    hrv[i] = rmssdFromIntervals(db, window[i].start, window[i].end);
  }
  literal = valuesText(rhr) + "| " + valuesText(hrv);
}

PlanResults runBothPlans(const std::filesystem::path& file, const Clock& clock,
                         std::uint32_t seed = 0) {
  const DatabaseHandle db = openReadOnly(file.string());
  const std::vector<WindowDay> window = DayCalendar(zoneNamed(clock.zone)).window(clock.now);
  PlanResults results;
  sqlite3_trace_v2(db.get(), SQLITE_TRACE_STMT, statementTrace, &results.onePassStatements);
  results.onePass = dailyRecords(db.get(), window).dump();
  sqlite3_trace_v2(db.get(), 0, nullptr, nullptr);
  results.literal = dailyRecordsLiteral(db.get(), window).dump();
  compareDerivedValues(db.get(), window, std::vector<bool>(window.size(), true),
                       results.onePassValues, results.literalValues, nullptr);
  results.someDays = someDaysOf(window.size(), seed);
  compareDerivedValues(db.get(), window, results.someDays, results.someDaysOnePassValues,
                       results.someDaysLiteralValues, &results.someDaysStatements);
  return results;
}

std::size_t countContaining(const std::vector<std::string>& statements, const std::string& part) {
  std::size_t count = 0;
  for (const std::string& sql : statements) count += sql.find(part) != std::string::npos;
  return count;
}

std::size_t runsOf(const std::vector<bool>& needed) {
  std::size_t runs = 0;
  for (std::size_t i = 0; i < needed.size(); ++i) runs += needed[i] && (i == 0 || !needed[i - 1]);
  return runs;
}

// How a schema's sample table is read: once over the span of the needed days, once per
// run of consecutive needed days (through a plain ts index), or by a query a day (none of
// which shows in the trace when the table is missing and no statement prepares).
enum class Read { kOnce, kPerRun, kPerDay, kNotAtAll };
struct Reads {
  Read hr, rr;
};
const std::map<std::string, Reads> kReadsBySchema = {
    {"untyped", {Read::kOnce, Read::kOnce}},
    {"untyped, ts indexes", {Read::kPerRun, Read::kPerRun}},
    {"untyped, ts indexes, analysed", {Read::kPerRun, Read::kPerRun}},
    {"INTEGER and REAL ts", {Read::kOnce, Read::kOnce}},
    {"typed, id keys, ts indexes", {Read::kPerRun, Read::kPerRun}},
    {"TEXT ts", {Read::kPerDay, Read::kPerDay}},
    {"TEXT ts, indexes", {Read::kPerDay, Read::kPerDay}},
    // Order does not matter to a percentile, so only RR needs plain indexes; only a plain
    // index is trusted to make several ranges cheaper than one.
    {"descending ts indexes", {Read::kOnce, Read::kPerDay}},
    {"composite indexes", {Read::kOnce, Read::kPerDay}},
    {"other spellings", {Read::kPerDay, Read::kPerDay}},
    {"views", {Read::kPerDay, Read::kPerDay}},
    // No per-day heart-rate query prepares, and neither may the one-pass read stand in.
    {"bpm with the recorder's collation", {Read::kNotAtAll, Read::kOnce}},
    {"bpm with the recorder's collation, ts indexes", {Read::kNotAtAll, Read::kPerRun}},
    {"no sample tables", {Read::kNotAtAll, Read::kNotAtAll}},
};

// `runs` is the number of runs of needed days, or nullopt when the days needed are not
// known (then a read per run means at least one read, at most one per second day). RR
// days whose beats arrive out of ts order are read once more, so `rereads` allows up to
// that many further reads of the table, each of at least one day.
void expectReads(const std::vector<std::string>& statements, const std::string& table,
                 const std::string& perDayOrder, Read expected, std::optional<std::size_t> runs,
                 std::size_t rereads, const std::string& context) {
  const std::size_t reads = countContaining(statements, "FROM " + table + " WHERE");
  const std::size_t perDay = countContaining(statements, perDayOrder);
  switch (expected) {
    case Read::kOnce:
      EXPECT_GE(reads, 1u) << table << ", " << context;
      EXPECT_LE(reads, 1u + std::min<std::size_t>(rereads, 1)) << table << ", " << context;
      EXPECT_EQ(perDay, 0u) << table << ", " << context;
      break;
    case Read::kPerRun:
      EXPECT_GE(reads, runs.value_or(1)) << table << ", " << context;
      EXPECT_LE(reads, runs.value_or(7) + rereads) << table << ", " << context;
      EXPECT_EQ(perDay, 0u) << table << ", " << context;
      break;
    case Read::kPerDay:
      EXPECT_GT(perDay, 0u) << table << ", " << context;
      EXPECT_EQ(reads, perDay) << table << ", " << context;
      break;
    case Read::kNotAtAll:
      EXPECT_EQ(reads, 0u) << table << ", " << context;
      break;
  }
}

// One suite per schema, so that CTest runs them side by side.
class DailyPlansOnSchema : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DailyPlansOnSchema, AgreeOnRandomDatabases) {
  const test::SampleSchema& schema = test::sampleSchemas().at(GetParam());
  const Reads reads = kReadsBySchema.at(schema.name);
  for (std::uint32_t round = 0; round < 3 * std::size(kClocks); ++round) {
    const Clock& clock = kClocks[round % std::size(kClocks)];
    const auto seed = static_cast<std::uint32_t>(GetParam() * 1000 + round);
    test::TempDir dir;
    {
      test::SqliteFixture db(dir / "kordo.sqlite", /*withSchema=*/false);
      test::fillRandomRecorder(db, schema, DayCalendar(zoneNamed(clock.zone)).window(clock.now),
                               seed);
    }
    const PlanResults results = runBothPlans(dir / "kordo.sqlite", clock, seed);
    const std::string context = "seed " + std::to_string(seed) + ", " + clock.zone;
    EXPECT_EQ(results.onePass, results.literal) << context;
    EXPECT_EQ(results.onePassValues, results.literalValues) << context;
    EXPECT_EQ(results.someDaysOnePassValues, results.someDaysLiteralValues) << context;
    // The statements show which plan served each table: one read, one a run of needed
    // days, or one query a day.
    expectReads(results.onePassStatements, "hrSample", "ORDER BY bpm", reads.hr, std::nullopt, 0,
                context);
    expectReads(results.onePassStatements, "rrInterval", "ORDER BY ts", reads.rr, std::nullopt, 7,
                context);
    const std::size_t runs = runsOf(results.someDays);
    const auto someDays = static_cast<std::size_t>(
        std::count(results.someDays.begin(), results.someDays.end(), true));
    expectReads(results.someDaysStatements, "hrSample", "ORDER BY bpm", reads.hr, runs, 0, context);
    expectReads(results.someDaysStatements, "rrInterval", "ORDER BY ts", reads.rr, runs, someDays,
                context);
  }
}

std::string schemaTestName(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name;
  for (char c : std::string(test::sampleSchemas().at(info.param).name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Schemas, DailyPlansOnSchema,
                         ::testing::Range<std::size_t>(0, test::sampleSchemas().size()),
                         schemaTestName);

// The random databases must reach both outcomes of both derivations, or the comparison
// above would prove little.
TEST(DailyPlans, RandomDatabasesGiveAndWithholdSampleValues) {
  std::map<std::string, int> outcomes;
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const Clock& clock = kClocks[seed % std::size(kClocks)];
    const std::vector<WindowDay> window = DayCalendar(zoneNamed(clock.zone)).window(clock.now);
    test::TempDir dir;
    test::SqliteFixture db(dir / "kordo.sqlite", /*withSchema=*/false);
    test::fillRandomRecorder(db, test::sampleSchemas().front(), window, seed);
    for (const WindowDay& day : window) {
      ++outcomes[restingHrFromSamples(db.db(), day.start, day.end) ? "rhr" : "no rhr"];
      ++outcomes[rmssdFromIntervals(db.db(), day.start, day.end) ? "hrv" : "no hrv"];
      ++outcomes[std::to_string((day.end - day.start) / 1800) + " half hours"];
    }
  }
  for (const char* outcome : {"rhr", "no rhr", "hrv", "no hrv", "46 half hours", "47 half hours",
                              "48 half hours", "49 half hours", "50 half hours"}) {
    EXPECT_GT(outcomes[outcome], 0) << outcome;
  }
}

// A stable sort keeps beats of equal ts in the order the table is scanned; SQLite's sorter
// does the same even when a day's rows no longer fit its memory and it merges runs from
// disk. Here every second holds two or three beats, inserted in shuffled order.
TEST(DailyPlans, TiedBeatsAgreeWhenSqliteSortsOnDisk) {
  const Clock clock = kClocks[std::size(kClocks) - 1];
  const std::vector<WindowDay> window = DayCalendar(zoneNamed(clock.zone)).window(clock.now);
  const WindowDay& day = window.back();
  for (const char* index : {"", "CREATE INDEX rrTs ON rrInterval(ts);"}) {
    test::TempDir dir;
    {
      test::SqliteFixture db(dir / "kordo.sqlite", /*withSchema=*/false);
      db.exec("PRAGMA page_size = 512; PRAGMA default_cache_size = 10;");
      db.exec(test::kRecorderSchema);
      db.exec(index);
      std::vector<test::Beat> beats;
      for (int i = 0; i < 30000; ++i) {
        const std::int64_t second = day.start + (i * 7919) % 12000;  // shuffled, 2-3 per second
        beats.push_back({std::to_string(second), std::to_string(700 + (i * 53) % 397)});
      }
      db.exec(test::rrIntervalsSql(beats));
    }
    const PlanResults results = runBothPlans(dir / "kordo.sqlite", clock);
    EXPECT_EQ(results.onePass, results.literal) << "index: " << index;
    EXPECT_EQ(results.onePassValues, results.literalValues) << "index: " << index;
    EXPECT_FALSE(results.literalValues.ends_with("- ")) << "no RMSSD: " << results.literalValues;
    // Through the index the beats arrive in ts order and stream; a scan meets them shuffled,
    // so the day is read again into a buffer and sorted.
    EXPECT_EQ(countContaining(results.onePassStatements, "FROM rrInterval WHERE"), *index ? 1u : 2u)
        << "index: " << index;
  }
}

}  // namespace
}  // namespace vantorel
