// Resting heart rate and RMSSD from raw samples in real SQLite files.
#include "store/heart_values.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/derived_samples.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using test::Beat;

constexpr std::int64_t kStart = 1797721200;  // 2026-12-20T00:00:00+01:00
constexpr std::int64_t kEnd = kStart + 86400;

// The day around it as the middle of a three-day window, for the reads of a whole window:
// rows just outside the day fall into its neighbours.
using Values = std::vector<std::optional<double>>;
const std::vector<WindowDay> kDays = {{"2026-12-19", kStart - 86400, kStart},
                                      {"2026-12-20", kStart, kEnd},
                                      {"2026-12-21", kEnd, kEnd + 86400}};
const std::vector<bool> kAllNeeded(kDays.size(), true);

class Derived : public ::testing::Test {
 protected:
  Derived() : db_(dir_ / "kordo.sqlite") {}
  test::TempDir dir_;
  test::SqliteFixture db_;
};

TEST_F(Derived, RestingHrIsTheFifthPercentileOfAtLeastSixtySamples) {
  const struct {
    const char* name;
    int samples;
    int nullSamples;   // samples with NULL bpm, which sort first
    int otherSamples;  // text and blob bpm, which sort after every number
    std::optional<double> expected;
  } cases[] = {
      {"59 samples", 59, 0, 0, std::nullopt},
      {"60 samples: position 3", 60, 0, 0, 43},
      {"200 samples: position 10", 200, 0, 0, 50},
      {"NULL bpm at the position", 56, 4, 0, std::nullopt},
      {"NULL bpm below the position", 57, 3, 0, 40},
      {"texts and blobs above the position", 56, 0, 4, 43},
      {"a text or blob at the position", 3, 0, 57, std::nullopt},
  };
  for (const auto& c : cases) {
    db_.exec("DELETE FROM hrSample;");
    db_.exec(test::hrSamplesSql(kStart, c.samples, 40));
    for (int i = 0; i < c.nullSamples; ++i) {
      db_.exec("INSERT INTO hrSample VALUES (" + std::to_string(kEnd - 1 - i) + ", NULL);");
    }
    for (int i = 0; i < c.otherSamples; ++i) {
      db_.exec("INSERT INTO hrSample VALUES (" + std::to_string(kEnd - 100 - i) + ", " +
               (i % 2 ? "'x'" : "x'3f00'") + ");");
    }
    // Just outside the day: would be the lowest if the bounds were wrong.
    db_.exec("INSERT INTO hrSample VALUES (" + std::to_string(kStart - 1) + ", 1), (" +
             std::to_string(kEnd) + ", 2);");
    EXPECT_EQ(restingHrFromSamples(db_.db(), kStart, kEnd), c.expected) << c.name;
    EXPECT_EQ(restingHrByDay(db_.db(), kDays, kAllNeeded), (Values{std::nullopt, c.expected, {}}))
        << c.name;
  }
}

std::vector<Beat> withBeat(std::vector<Beat> beats, std::size_t at, Beat beat) {
  beats.insert(beats.begin() + static_cast<std::ptrdiff_t>(at), std::move(beat));
  return beats;
}

std::vector<Beat> withInterval(std::vector<Beat> beats, std::size_t at, const char* rrMs) {
  beats[at].rrMs = rrMs;
  return beats;
}

// 51 beats one second apart but for one step, from +`before` s to +`resume` s.
std::vector<Beat> chainWithGap(double before, double resume) {
  std::vector<Beat> beats = test::alternatingBeats(kStart, 25);
  beats[24].ts = test::sqlNumber(kStart + before);
  for (const Beat& beat : test::alternatingBeats(kStart + resume, 26)) beats.push_back(beat);
  for (std::size_t i = 25; i < beats.size(); ++i) beats[i].rrMs = i % 2 ? "810" : "800";
  return beats;
}

TEST_F(Derived, RmssdNeedsFiftyDifferencesOfAcceptedBeatsCloseInTime) {
  const auto beats51 = test::alternatingBeats(kStart, 51);
  const auto beats52 = test::alternatingBeats(kStart, 52);
  const struct {
    const char* name;
    std::vector<Beat> beats;
    std::optional<double> expected;
  } cases[] = {
      {"51 beats: 50 differences", beats51, 10},
      {"50 beats: 49 differences", test::alternatingBeats(kStart, 50), std::nullopt},
      {"300 and 2000 ms are accepted", test::alternatingBeats(kStart, 51, 300, 2000), 1700},
      // The bad beat clears the reference: 24 + 25 differences. Were it only passed over,
      // beats 24 and 26 (2 s apart) would still form the 50th.
      {"299.9 ms breaks the chain", withInterval(beats52, 25, "299.9"), std::nullopt},
      {"2000.1 ms breaks the chain", withInterval(beats52, 25, "2000.1"), std::nullopt},
      {"a broken chain with 50 differences left",
       withInterval(test::alternatingBeats(kStart, 53), 25, "2000.1"), 10},
      // The gap is taken between whole seconds, not between the exact times.
      {"24.9 s to 27.2 s is a gap of 3", chainWithGap(24.9, 27.2), 10},
      {"24.1 s to 27.9 s is a gap of 3", chainWithGap(24.1, 27.9), 10},
      {"24.9 s to 28.0 s is a gap of 4", chainWithGap(24.9, 28.0), std::nullopt},
      {"NULL rrMs inside a chain", withBeat(beats51, 20, {test::sqlNumber(kStart + 19.5), "NULL"}),
       10},
      {"text rrMs inside a chain", withBeat(beats51, 20, {test::sqlNumber(kStart + 19.5), "'x'"}),
       10},
      {"beats outside the day",
       withBeat(withBeat(beats51, 0, {std::to_string(kStart - 1), "400"}), 52,
                {std::to_string(kEnd), "1900"}),
       10},
  };
  for (const auto& c : cases) {
    db_.exec("DELETE FROM rrInterval;");
    db_.exec(test::rrIntervalsSql(c.beats));
    const std::optional<double> rmssd = rmssdFromIntervals(db_.db(), kStart, kEnd);
    EXPECT_EQ(rmssdByDay(db_.db(), kDays, kAllNeeded), (Values{std::nullopt, rmssd, {}})) << c.name;
    ASSERT_EQ(rmssd.has_value(), c.expected.has_value()) << c.name;
    if (rmssd) {
      EXPECT_DOUBLE_EQ(*rmssd, *c.expected) << c.name;
    }
  }
}

TEST_F(Derived, MissingTablesGiveNoValue) {
  test::TempDir dir;
  test::SqliteFixture empty(dir / "empty.sqlite", /*withSchema=*/false);
  EXPECT_EQ(restingHrFromSamples(empty.db(), kStart, kEnd), std::nullopt);
  EXPECT_EQ(rmssdFromIntervals(empty.db(), kStart, kEnd), std::nullopt);
}

Row beat(double ts, double rrMs) { return {{"ts", ts}, {"rrMs", rrMs}}; }

std::vector<Row> chainRows(double ts, int count) {
  std::vector<Row> chain;
  for (int i = 0; i < count; ++i) chain.push_back(beat(ts, i % 2 ? 810 : 800));
  return chain;
}

TEST(DerivedRows, TimesWithoutWholeSecondsInRangeArePassedOver) {
  const double inf = std::numeric_limits<double>::infinity();
  // Had these rows been read, their 100 ms interval would have broken the chain.
  for (double ts : {inf, -inf, 1e19, -1e19}) {
    std::vector<Row> intervals = chainRows(kStart, 51);
    intervals.insert(intervals.begin() + 25, beat(ts, 100));
    EXPECT_EQ(rmssdFromRows(intervals), 10.0) << ts;
  }
}

TEST(DerivedRows, TimesFarApartFormNoDifference) {
  // 49 differences in the chain at +9e18 s; the beat at -9e18 s must not add a 50th.
  std::vector<Row> intervals = chainRows(9e18, 50);
  intervals.insert(intervals.begin(), beat(-9e18, 810));
  EXPECT_EQ(rmssdFromRows(intervals), std::nullopt);
}

}  // namespace
}  // namespace vantorel
