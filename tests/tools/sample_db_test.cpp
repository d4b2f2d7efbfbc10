// The sample recorder database: the same seed gives the same data, and the data has the
// shape that exercises every rule of the helper.
#include "tools/sample_db/sample_db.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/json.h"
#include "store/rows.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantorel::sample {
namespace {

constexpr double kNow = 1709971200 + 6 * 3600;  // 2024-03-09 15:00 in Berlin

SampleOptions options(std::uint64_t seed = 7) {
  SampleOptions o;
  o.seed = seed;
  o.now = kNow;
  o.timezoneId = "Europe/Berlin";
  o.hrPeriod = 5;
  return o;
}

DatabaseHandle open(const std::filesystem::path& file) { return openReadOnly(file.string()); }

// Every table's rows in insertion order, as one text.
std::string content(const std::filesystem::path& file) {
  DatabaseHandle db = open(file);
  std::string text;
  for (const char* table : {"dailyMetric", "hrSample", "rrInterval", "sleepSession", "workout"}) {
    for (const Row& row :
         rows(db.get(), std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
      for (const auto& [column, cell] : row) text += column + "=" + cell.dump() + ";";
      text += "\n";
    }
  }
  return text;
}

TEST(SampleDb, TheSameSeedGivesTheSameDatabase) {
  test::TempDir dir;
  writeSampleDatabase(options(7), (dir / "a.sqlite").string());
  writeSampleDatabase(options(7), (dir / "b.sqlite").string());
  writeSampleDatabase(options(8), (dir / "c.sqlite").string());
  const std::string a = content(dir / "a.sqlite");
  EXPECT_GT(a.size(), 100000u);
  EXPECT_EQ(a, content(dir / "b.sqlite"));
  EXPECT_NE(a, content(dir / "c.sqlite"));
  EXPECT_EQ(test::readFile(dir / "a.sqlite"), test::readFile(dir / "b.sqlite"));
}

TEST(SampleDb, TwoDevicesOverlapAndLeaveGapsForTheMergeAndTheFallbacks) {
  test::TempDir dir;
  const auto counts = writeSampleDatabase(options(), (dir / "s.sqlite").string());
  DatabaseHandle db = open(dir / "s.sqlite");
  std::map<std::string, std::vector<Row>> byDay;
  for (Row& row : rows(db.get(), "SELECT * FROM dailyMetric")) {
    byDay[row["day"].get<std::string>()].push_back(row);
  }
  EXPECT_EQ(counts.dailyMetric, rows(db.get(), "SELECT * FROM dailyMetric").size());
  // 14 days, of which 2 (one in each week) have no dailyMetric row.
  EXPECT_EQ(byDay.size(), 12u);
  EXPECT_EQ(byDay.begin()->first, "2024-02-25");
  EXPECT_EQ(byDay.rbegin()->first, "2024-03-09");
  int overlapping = 0, withoutHeartValues = 0, filledByTheSecond = 0;
  for (const auto& [day, dayRows] : byDay) {
    if (dayRows.size() == 2) ++overlapping;
    bool heart = false;
    for (const Row& row : dayRows) heart = heart || num(row, "restingHr") || num(row, "avgHrv");
    if (!heart) ++withoutHeartValues;
    for (const Row& row : dayRows) {
      if (row.at("deviceId") == "my-kordo" && row.at("recovery").is_null() && dayRows.size() == 2) {
        ++filledByTheSecond;
      }
    }
  }
  EXPECT_GE(overlapping, 4);
  EXPECT_GE(withoutHeartValues, 2);
  EXPECT_GE(filledByTheSecond, 2);
  const auto devices = rows(db.get(), "SELECT DISTINCT deviceId FROM dailyMetric ORDER BY 1");
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].at("deviceId"), "my-kordo-vesk");
}

TEST(SampleDb, SamplesSessionsAndWorkoutsLookRecorded) {
  test::TempDir dir;
  SampleOptions o = options();
  o.index = true;
  const auto counts = writeSampleDatabase(o, (dir / "s.sqlite").string());
  DatabaseHandle db = open(dir / "s.sqlite");

  // Heart rate every 5 s from the first day's local midnight up to now, minus charging gaps.
  const auto hr = rows(db.get(),
                       "SELECT min(ts) AS lo, max(ts) AS hi, count(*) AS n, "
                       "min(bpm) AS low, max(bpm) AS high FROM hrSample");
  EXPECT_EQ(num(hr[0], "lo"), 1708815600.0);  // 2024-02-25 00:00 in Berlin
  EXPECT_LT(*num(hr[0], "hi"), kNow);
  EXPECT_EQ(*num(hr[0], "n"), static_cast<double>(counts.hrSample));
  EXPECT_LT(*num(hr[0], "n"), (kNow - 1708815600.0) / 5);
  EXPECT_GT(*num(hr[0], "n"), (kNow - 1708815600.0) / 5 * 0.9);
  EXPECT_GE(*num(hr[0], "low"), 38.0);
  EXPECT_LE(*num(hr[0], "high"), 200.0);

  // RR per beat with a fraction of a second, artefacts on both sides and gaps.
  const auto rr = rows(db.get(), "SELECT ts, rrMs FROM rrInterval ORDER BY ts");
  EXPECT_EQ(rr.size(), static_cast<std::size_t>(counts.rrInterval));
  int tooShort = 0, tooLong = 0, gaps = 0, fractional = 0;
  for (std::size_t i = 0; i < rr.size(); ++i) {
    const double ms = *num(rr[i], "rrMs"), ts = *num(rr[i], "ts");
    tooShort += ms < 300;
    tooLong += ms > 2000;
    fractional += ts != std::floor(ts);
    if (i > 0 && ts - *num(rr[i - 1], "ts") > 3 && ts - *num(rr[i - 1], "ts") < 3600) ++gaps;
  }
  EXPECT_GT(tooShort, 10);
  EXPECT_GT(tooLong, 10);
  EXPECT_GT(gaps, 5);
  EXPECT_GT(fractional, static_cast<int>(rr.size() / 2));

  // One or two sessions a night, each with stage minutes.
  std::map<std::int64_t, int> perNight;
  for (const Row& s : rows(db.get(), "SELECT * FROM sleepSession")) {
    const auto stages = parseJson(s.at("stagesJSON").get<std::string>());
    ASSERT_TRUE(stages && stages->is_object());
    EXPECT_GT((*stages)["light"].get<int>(), 0);
    EXPECT_LT(*num(s, "startTs"), *num(s, "endTs"));
    ++perNight[static_cast<std::int64_t>((*num(s, "startTs") + 3600 - 12 * 3600) / 86400)];
  }
  EXPECT_GE(perNight.size(), 14u);
  int twoSessions = 0;
  for (const auto& [night, n] : perNight) {
    EXPECT_LE(n, 2);
    twoSessions += n == 2;
  }
  EXPECT_GE(twoSessions, 1);

  const auto workouts = rows(db.get(), "SELECT * FROM workout");
  EXPECT_GE(workouts.size(), 6u);
  EXPECT_LE(workouts.size(), 14u);
  EXPECT_EQ(rows(db.get(),
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                 "name IN ('hrSample_ts', 'rrInterval_ts')")
                .size(),
            2u);
}

TEST(SampleDb, TheProgramReplacesAFileAndRejectsBadArguments) {
  test::TempDir dir;
  const std::string out = (dir / "s.sqlite").string();
  test::writeFile(out, "not a database");
  const auto made = test::runProcess({MAKE_SAMPLE_DB_BINARY, "--out", out, "--days", "2", "--seed",
                                      "3", "--hr-period", "60", "--now", "1709971200"},
                                     {{"TZ", "UTC"}});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(made.out.find("dailyMetric"), std::string::npos);
  DatabaseHandle db = open(out);
  EXPECT_FALSE(rows(db.get(), "SELECT * FROM hrSample").empty());
  EXPECT_FALSE(std::filesystem::exists(out + ".partial"));

  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--out", out, "--days", "0"},
                                               {"--out", out, "--hr-period", "x"},
                                               {"--out", out, "--colour"}}) {
    std::vector<std::string> argv = {MAKE_SAMPLE_DB_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(test::runProcess(argv, {}).exitCode, 2);
  }
}

}  // namespace
}  // namespace vantorel::sample
