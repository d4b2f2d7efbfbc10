// The workout section over small workout tables: which rows are sent and their values.
#include "store/workouts.h"

#include <gtest/gtest.h>

#include "store/rows.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using test::SqliteFixture;
using test::TempDir;

constexpr std::int64_t kStart = 1709971200;  // 2024-03-09T08:00:00Z

struct Columns {
  std::string startTs = std::to_string(kStart);
  std::string endTs = std::to_string(kStart + 3600);
  std::string sport = "'Run'";
  std::string energyKcal = "512";
  std::string avgHr = "142";
  std::string maxHr = "171";
  std::string strain = "50";
  std::string distanceM = "8000";

  std::string values() const {
    return "(" + startTs + ", " + endTs + ", " + sport + ", " + energyKcal + ", " + avgHr + ", " +
           maxHr + ", " + strain + ", " + distanceM + ")";
  }
};

class Workouts : public ::testing::Test {
 protected:
  Workouts() : fixture_(dir_ / "recorder.sqlite") {}

  // The workout records of a table holding exactly `rows`.
  nlohmann::json recordsFor(const std::vector<Columns>& rows, std::int64_t windowStart = 0) {
    fixture_.exec("DELETE FROM workout;");
    for (const auto& r : rows) fixture_.exec("INSERT INTO workout VALUES " + r.values() + ";");
    const DatabaseHandle db = openReadOnly(fixture_.path());
    return workoutRecords(db.get(), windowStart);
  }
  // The one record of a table holding only `row`; null when there is not exactly one.
  nlohmann::json onlyRecord(const Columns& row) {
    const auto records = recordsFor({row});
    return records.size() == 1 ? records[0] : nlohmann::json();
  }

  TempDir dir_;
  SqliteFixture fixture_;
};

TEST_F(Workouts, RecordHasNineKeys) {
  const Columns a{.startTs = "1709971200.9",
                  .endTs = "1709974800.2",
                  .energyKcal = "0.5",
                  .avgHr = "142.5",
                  .maxHr = "171.49",
                  .distanceM = "812.5"};
  const Columns b{
      .startTs = "100.9", .endTs = "200", .sport = "NULL", .strain = "100", .distanceM = "NULL"};
  const nlohmann::json expected = nlohmann::json::array({
      {{"id", "local_workout_100"},
       {"sport", "Activity"},
       {"start", "1970-01-01T00:01:40Z"},
       {"end", "1970-01-01T00:03:20Z"},
       {"strain", 21.0},
       {"avgHr", 142},
       {"maxHr", 171},
       {"kcal", 512},
       {"distanceM", nullptr}},
      {{"id", "local_workout_1709971200"},
       {"sport", "Run"},
       {"start", "2024-03-09T08:00:00Z"},
       {"end", "2024-03-09T09:00:00Z"},
       {"strain", 10.5},
       {"avgHr", 143},
       {"maxHr", 171},
       {"kcal", 1},
       {"distanceM", 813}},
  });
  // Text comparison, so 21.0 and 21 differ.
  EXPECT_EQ(recordsFor({a, b}).dump(), expected.dump());
}

TEST_F(Workouts, ARowMissingARequiredColumnIsNotSent) {
  std::string Columns::*const required[] = {&Columns::startTs,    &Columns::endTs,
                                            &Columns::energyKcal, &Columns::avgHr,
                                            &Columns::maxHr,      &Columns::strain};
  for (auto column : required) {
    for (const char* absent : {"NULL", "'72'", "x'48'"}) {
      Columns row;
      row.*column = absent;
      EXPECT_TRUE(recordsFor({row}).empty()) << row.values();
    }
  }
  fixture_.exec("DROP TABLE workout;");
  const DatabaseHandle db = openReadOnly(fixture_.path());
  EXPECT_EQ(workoutRecords(db.get(), 0), nlohmann::json::array());
}

TEST_F(Workouts, SportAndDistanceFallBack) {
  const struct {
    const char* sport;
    const char* distance;
    nlohmann::json expectedSport;
    nlohmann::json expectedDistance;
  } cases[] = {
      {"NULL", "NULL", "Activity", nullptr}, {"''", "'8 km'", "", nullptr},
      {"42", "x'01'", "Activity", nullptr},  {"'Cycling'", "-0.5", "Cycling", -1},
      {"'Row'", "812.49", "Row", 812},
  };
  for (const auto& c : cases) {
    Columns row;
    row.sport = c.sport;
    row.distanceM = c.distance;
    const auto record = onlyRecord(row);
    ASSERT_TRUE(record.is_object()) << c.sport;
    EXPECT_EQ(record.value("sport", nlohmann::json()), c.expectedSport) << c.sport;
    EXPECT_EQ(record.value("distanceM", nlohmann::json(0)).dump(), c.expectedDistance.dump())
        << c.distance;
  }
}

TEST_F(Workouts, StrainIsRescaledAndClampedWithoutRounding) {
  const struct {
    const char* strain;
    const char* expected;  // the JSON text of the record's strain
  } cases[] = {
      {"50", "10.5"}, {"100", "21.0"},   {"120", "21.0"}, {"1e308", "21.0"}, {"1e999", "21.0"},
      {"-3", "0.0"},  {"-1e999", "0.0"}, {"0", "0.0"},    {"-0.0", "0.0"},   {"1", "0.21"},
  };
  for (const auto& c : cases) {
    Columns row;
    row.strain = c.strain;
    const auto record = onlyRecord(row);
    ASSERT_TRUE(record.is_object()) << c.strain;
    EXPECT_TRUE(record.at("strain").is_number_float()) << c.strain;
    EXPECT_EQ(record.at("strain").dump(), c.expected) << c.strain;
  }
}

TEST_F(Workouts, RowsWithUnrepresentableValuesAreSkipped) {
  const struct {
    std::string Columns::*column;
    const char* value;
  } cases[] = {
      {&Columns::startTs, "1e999"},
      {&Columns::startTs, "1e19"},
      {&Columns::endTs, "-1e999"},
      {&Columns::endTs, "9.3e18"},
      {&Columns::energyKcal, "1e999"},
      {&Columns::avgHr, "-1e19"},
      {&Columns::maxHr, "-1e999"},
      {&Columns::distanceM, "1e999"},
      {&Columns::distanceM, "9223372036854775807.0"},
  };
  Columns fine;
  fine.startTs = std::to_string(kStart - 60);
  for (const auto& c : cases) {
    Columns row;
    row.*c.column = c.value;
    const auto records = recordsFor({fine, row});
    ASSERT_EQ(records.size(), 1u) << c.value;
    EXPECT_EQ(records[0].at("id"), "local_workout_" + std::to_string(kStart - 60));
    EXPECT_NO_THROW(records.dump());
  }
}

TEST_F(Workouts, EveryWorkoutSinceTheWindowStartInQueryOrder) {
  Columns before;  // began before the window, ended inside it
  before.startTs = std::to_string(kStart - 1);
  before.endTs = std::to_string(kStart + 3600);
  Columns first;
  first.sport = "'first'";
  Columns second;
  second.sport = "'second'";
  second.strain = "10";
  Columns later;
  later.startTs = std::to_string(kStart + 86400);
  later.sport = "'later'";
  const auto records = recordsFor({later, first, before, second}, kStart);

  // Equal starts keep the order in which SQLite returns them.
  const DatabaseHandle db = openReadOnly(fixture_.path());
  std::vector<std::string> queryOrder;
  for (const Row& row : rows(db.get(), "SELECT sport FROM workout WHERE startTs >= " +
                                           std::to_string(kStart) + " ORDER BY startTs ASC;")) {
    queryOrder.push_back(row.at("sport").get<std::string>());
  }
  std::vector<std::string> sports;
  for (const auto& r : records) sports.push_back(r.at("sport").get<std::string>());
  EXPECT_EQ(sports, queryOrder);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].at("id"), records[1].at("id"));
  EXPECT_EQ(records[0].at("id"), "local_workout_" + std::to_string(kStart));
  EXPECT_EQ(records[2].at("sport"), "later");
}

}  // namespace
}  // namespace vantorel
