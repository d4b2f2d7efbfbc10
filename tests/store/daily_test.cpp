// Daily records from dailyMetric rows and raw samples, through LocalStore::payload.
#include "store/daily.h"

#include <gtest/gtest.h>

#include "store/local_store.h"
#include "store/rows.h"
#include "tests/support/daily_reference.h"
#include "tests/support/derived_samples.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using nlohmann::json;

constexpr double kNow = 1797768000;  // 2026-12-20T12:00:00Z: window 2026-12-07 to 2026-12-20
constexpr const char* kZone = "Europe/Berlin";

// A recorder database and the pinned window of a store that reads it.
class Recorder {
 public:
  explicit Recorder(bool withSchema = true)
      : db_(dir_ / "kordo.sqlite", withSchema),
        window_(DayCalendar(zoneNamed(kZone)).window(kNow)) {}

  void exec(const std::string& sql) { db_.exec(sql); }
  // One dailyMetric row for `day` with the given columns (SQL literals for the values).
  void metric(const std::string& day, const std::string& columns, const std::string& values) {
    exec("INSERT INTO dailyMetric (day, " + columns + ") VALUES ('" + day + "', " + values + ");");
  }
  const WindowDay& day(std::size_t index) const { return window_.at(index); }

  // The document, after holding its daily array to the reference plan's.
  json payload() const {
    json document =
        LocalStore(
            {.dbPath = db_.path().string(), .zone = zoneNamed(kZone), .now = [] { return kNow; }})
            .payload();
    const DatabaseHandle db = openReadOnly(db_.path().string());
    EXPECT_EQ(document["daily"].dump(), dailyRecordsLiteral(db.get(), window_).dump());
    return document;
  }
  json daily() const { return payload()["daily"]; }

 private:
  test::TempDir dir_;
  test::SqliteFixture db_;
  std::vector<WindowDay> window_;
};

// A record of `day` with every other key null, then `values` laid over it.
json record(const std::string& day, const json& values = json::object()) {
  json r = {{"day", day}};
  for (const char* key :
       {"recovery", "sleepTotalMin", "sleepNeedMin", "sleepEfficiency", "hrv", "rhr", "respRate",
        "spo2", "skinTemp", "strain", "stress", "resilience", "steps", "activeKcal"}) {
    r[key] = nullptr;
  }
  r.update(values);
  return r;
}

// The dump tells 67.0 from 67; the value comparison tells a null from an infinity, which
// dumps as null too.
void expectSameJson(const json& actual, const json& expected, const std::string& context = "") {
  EXPECT_EQ(actual.dump(), expected.dump()) << context;
  EXPECT_EQ(actual, expected) << context;
}

TEST(DevicePriority, RanksTheOwnDevicesFirst) {
  EXPECT_EQ(devicePriority({{"deviceId", "my-kordo"}}), 0);
  EXPECT_EQ(devicePriority({{"deviceId", "my-kordo-vesk"}}), 1);
  for (const Row& row : {Row{{"deviceId", "My-Kordo"}}, Row{{"deviceId", ""}},
                         Row{{"deviceId", nullptr}}, Row{{"deviceId", 0}}, Row{}}) {
    EXPECT_EQ(devicePriority(row), 2);
  }
}

TEST(Daily, HighestPriorityRowIsTheBaseInEitherQueryOrder) {
  struct MetricRow {
    const char* device;
    const char* recovery;
    const char* strain;
  };
  const struct {
    const char* name;
    std::vector<MetricRow> rows;  // in insertion order, which is the query's within a day
    double recovery;
    double strain;
  } cases[] = {
      {"my-kordo first", {{"'my-kordo'", "NULL", "12"}, {"'band'", "55", "9"}}, 55, 2.52},
      {"my-kordo last", {{"'band'", "55", "9"}, {"'my-kordo'", "NULL", "12"}}, 55, 2.52},
      {"vesk first", {{"'my-kordo-vesk'", "40", "5"}, {"'my-kordo'", "30", "NULL"}}, 30, 1.05},
      {"vesk last", {{"'my-kordo'", "30", "NULL"}, {"'my-kordo-vesk'", "40", "5"}}, 30, 1.05},
      {"vesk above others", {{"'band'", "20", "5"}, {"'my-kordo-vesk'", "NULL", "10"}}, 20, 2.1},
      {"two others: first returned",
       {{"'watch-b'", "10", "NULL"}, {"'watch-a'", "20", "10"}},
       10,
       2.1},
      {"non-text deviceIds rank as others", {{"NULL", "10", "NULL"}, {"7", "20", "10"}}, 10, 2.1},
  };
  for (const auto& c : cases) {
    Recorder db;
    for (const MetricRow& row : c.rows) {
      db.metric(db.day(6).day, "deviceId, recovery, strain",
                std::string(row.device) + ", " + row.recovery + ", " + row.strain);
    }
    const json expected = record(db.day(6).day, {{"recovery", c.recovery}, {"strain", c.strain}});
    expectSameJson(db.daily(), json::array({expected}), c.name);
  }
}

TEST(Daily, LaterRowsOnlyFillColumnsStillNull) {
  Recorder db;
  const std::string day = db.day(5).day;
  const std::string columns = "deviceId, recovery, totalSleepMin, avgHrv, spo2Pct, strain, deepMin";
  db.metric(day, columns, "'band', 61, 100, 30, 96.5, 8, 999");
  db.metric(day, columns, "'my-kordo', NULL, 420, NULL, NULL, NULL, NULL");
  // A text fills the gap as a value, so the band's recovery never arrives.
  db.metric(day, columns, "'my-kordo-vesk', 'n/a', 300, 48, NULL, NULL, NULL");
  expectSameJson(
      db.daily(),
      json::array({record(
          day, {{"sleepTotalMin", 420.0}, {"hrv", 48.0}, {"spo2", 96.5}, {"strain", 1.68}})}));
}

TEST(Daily, RecordValues) {
  const struct {
    const char* columns;
    const char* values;
    const char* key;
    json expected;
  } cases[] = {
      {"recovery", "66.5", "recovery", 67.0},
      {"recovery", "0.4", "recovery", 0.0},  // positive before rounding
      {"recovery, spo2Pct", "-12.5, 98", "recovery", nullptr},
      {"recovery", "9e999", "recovery", nullptr},
      {"totalSleepMin", "479.5", "sleepTotalMin", 480.0},
      {"totalSleepMin, spo2Pct", "0, 98", "sleepTotalMin", nullptr},
      {"efficiency, spo2Pct", "89.5, 98", "sleepEfficiency", 90.0},
      {"restingHr", "58.5", "rhr", 59.0},
      {"avgHrv", "44.49", "hrv", 44.0},
      {"skinTempDevC, spo2Pct", "-0.125, 98", "skinTemp", -0.13},
      {"skinTempDevC, spo2Pct", "0.344, 98", "skinTemp", 0.34},
      {"skinTempDevC, spo2Pct", "10.0, 98", "skinTemp", 10.0},
      {"skinTempDevC, spo2Pct", "-10.0, 98", "skinTemp", -10.0},
      {"skinTempDevC, spo2Pct", "10.004, 98", "skinTemp", nullptr},
      {"skinTempDevC, spo2Pct", "-10.004, 98", "skinTemp", nullptr},
      {"strain", "10", "strain", 2.1},
      {"strain", "12", "strain", 2.52},
      {"strain, spo2Pct", "0, 98", "strain", nullptr},
      {"strain", "1e308", "strain", nullptr},  // overflows while scaling
      {"respRateBpm", "0", "respRate", 0.0},
      {"respRateBpm", "14.25", "respRate", 14.25},
      {"respRateBpm", "9e999", "respRate", nullptr},
      {"spo2Pct", "97.123", "spo2", 97.123},
      {"spo2Pct", "-9e999", "spo2", nullptr},
      {"steps, spo2Pct", "812.9, 98", "steps", 812},
      {"steps, spo2Pct", "-812.9, 98", "steps", -812},
      {"steps, spo2Pct", "9e999, 98", "steps", nullptr},
      {"steps, spo2Pct", "-9e999, 98", "steps", nullptr},
      {"steps, spo2Pct", "9.3e18, 98", "steps", nullptr},
      // The integer reads as the double 2^63, which is just beyond int64.
      {"steps, spo2Pct", "9223372036854775807, 98", "steps", nullptr},
      {"activeKcalEst", "412.5", "activeKcal", 413},
      {"activeKcalEst", "-412.5", "activeKcal", -413},
      {"activeKcalEst", "1e19", "activeKcal", nullptr},
      {"activeKcalEst", "9e999", "activeKcal", nullptr},
  };
  for (const auto& c : cases) {
    Recorder db;
    db.metric(db.day(13).day, std::string("deviceId, ") + c.columns,
              std::string("'my-kordo', ") + c.values);
    const json daily = db.daily();
    ASSERT_EQ(daily.size(), 1u) << c.columns << " = " << c.values;
    EXPECT_EQ(daily[0].size(), 15u);
    expectSameJson(daily[0][c.key], c.expected, std::string(c.columns) + " = " + c.values);
  }
}

TEST(Daily, SkipRule) {
  const struct {
    const char* columns;
    const char* values;
    bool yieldsRecord;
  } cases[] = {
      {"efficiency, skinTempDevC, steps, deepMin, remMin, lightMin", "90, 0.4, 900, 60, 90, 200",
       false},
      {"recovery, totalSleepMin, strain", "0, 0, 0", false},
      {"recovery, totalSleepMin, strain", "-1, -30, -2", false},
      {"restingHr, avgHrv, activeKcalEst, spo2Pct, respRateBpm", "'x', 'x', 'x', 'x', 'x'", false},
      {"recovery", "1", true},
      {"totalSleepMin", "1", true},
      {"strain", "0.001", true},
      {"restingHr", "0", true},
      {"avgHrv", "-3", true},
      {"activeKcalEst", "0", true},
      {"spo2Pct", "0", true},
      {"respRateBpm", "0", true},
  };
  for (const auto& c : cases) {
    Recorder db;
    db.metric(db.day(9).day, c.columns, c.values);
    EXPECT_EQ(db.daily().size(), c.yieldsRecord ? 1u : 0u) << c.columns << " = " << c.values;
  }
}

TEST(Daily, EveryKeyIsPresentWithExplicitNulls) {
  Recorder db;
  db.metric(db.day(9).day, "deviceId, restingHr", "'my-kordo', 0");
  const json daily = db.daily();
  expectSameJson(daily, json::array({record(db.day(9).day)}));
}

TEST(Daily, OnlyWindowDaysOldestFirst) {
  Recorder db;
  for (const char* day : {"2026-12-21", "2026-12-20", "2026-12-1x", "2026-12-07", "2026-12-06"}) {
    db.metric(day, "deviceId, recovery", "'my-kordo', 50");
  }
  expectSameJson(db.daily(), json::array({record("2026-12-07", {{"recovery", 50.0}}),
                                          record("2026-12-20", {{"recovery", 50.0}})}));
}

TEST(Daily, SamplesFillOnlyWhatTheMergedRowLacks) {
  Recorder db;
  // A day's 60 samples from 50 bpm give 53; 51 beats alternating 800/810 ms give 10.
  auto samples = [&](std::size_t index, int count) {
    db.exec(test::hrSamplesSql(db.day(index).start, count, 50));
  };
  auto beats = [&](std::size_t index, int count) {
    db.exec(test::rrIntervalsSql(
        test::alternatingBeats(static_cast<double>(db.day(index).start) + 60, count)));
  };
  samples(2, 60);
  db.metric(db.day(3).day, "deviceId, restingHr, avgHrv", "'my-kordo', 70, 45");
  samples(3, 60);
  beats(3, 51);
  db.metric(db.day(4).day, "deviceId, restingHr, avgHrv", "'my-kordo', 'x', NULL");
  samples(4, 60);
  beats(4, 51);
  beats(5, 51);
  samples(6, 59);
  beats(6, 50);
  expectSameJson(db.daily(), json::array({
                                 record(db.day(2).day, {{"rhr", 53.0}}),
                                 record(db.day(3).day, {{"rhr", 70.0}, {"hrv", 45.0}}),
                                 record(db.day(4).day, {{"rhr", 53.0}, {"hrv", 10.0}}),
                                 record(db.day(5).day, {{"hrv", 10.0}}),
                             }));
}

TEST(Daily, DatabaseWithoutDailyMetricStillGivesSampleDays) {
  Recorder db(/*withSchema=*/false);
  db.exec("CREATE TABLE hrSample (ts, bpm); CREATE TABLE rrInterval (ts, rrMs);");
  db.exec(test::hrSamplesSql(db.day(1).start, 60, 50));
  db.exec(test::rrIntervalsSql(test::alternatingBeats(static_cast<double>(db.day(12).start), 51)));
  expectSameJson(db.payload(),
                 json({{"daily", json::array({record(db.day(1).day, {{"rhr", 53.0}}),
                                              record(db.day(12).day, {{"hrv", 10.0}})})},
                       {"sleep", json::array()},
                       {"workouts", json::array()},
                       {"timezone", kZone}}));
}

}  // namespace
}  // namespace vantorel
