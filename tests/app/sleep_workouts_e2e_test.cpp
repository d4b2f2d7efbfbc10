// The built helper end to end: the sleep and workout lists it posts from a recorder database.
#include <gtest/gtest.h>

#include <chrono>

#include "base/iso_time.h"
#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "zone/day_calendar.h"

namespace vantorel {
namespace {

constexpr std::int64_t kHour = 3600;

std::string text(std::int64_t value) { return std::to_string(value); }

nlohmann::json sleepRecord(std::int64_t start, std::int64_t end, const std::string& night, int deep,
                           int light, int rem, int awake) {
  return {{"id", "local_sleep_" + text(start)},
          {"night", night},
          {"start", isoFromEpoch(start)},
          {"end", isoFromEpoch(end)},
          {"totalMin", deep + light + rem},
          {"efficiency", 92},
          {"deepMin", deep},
          {"remMin", rem},
          {"lightMin", light},
          {"awakeMin", awake},
          {"rhr", 53},
          {"hrv", nullptr}};
}

nlohmann::json workoutRecord(std::int64_t start, const std::string& sport, double strain) {
  return {{"id", "local_workout_" + text(start)},
          {"sport", sport},
          {"start", isoFromEpoch(start)},
          {"end", isoFromEpoch(start + kHour)},
          {"strain", strain},
          {"avgHr", 143},
          {"maxHr", 171},
          {"kcal", 1},
          {"distanceM", 813}};
}

// The helper reads the real clock, so the rows sit on days of the current window. Nothing
// depends on the hour of the run: the rows either lie well inside the window's later days or
// before its first day, so a run that crosses midnight sends the same lists.
TEST(SleepWorkoutsEndToEnd, PostedListsHoldEachNightsLongestSessionAndEveryWorkout) {
  test::TempDir home;
  test::SqliteFixture db(home / "kordo.sqlite");
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto window = DayCalendar(zoneNamed("Europe/Berlin")).window(now);
  ASSERT_EQ(window.size(), 14u);
  const WindowDay& older = window[11];
  const WindowDay& recent = window[12];
  const std::int64_t night = older.start + 22 * kHour;
  const std::int64_t nap = older.start + 14 * kHour;
  const std::int64_t early = recent.start + kHour;
  const std::int64_t outside = window[0].start - kHour;
  const std::string values = ", 91.5, 52.5, NULL, ";
  db.exec("INSERT INTO sleepSession VALUES (" + text(night) + ".6, " + text(night + 8 * kHour) +
          values + R"('{"deep":90.9,"light":250,"rem":80,"awake":20}'),)" + "(" + text(nap) + ", " +
          text(nap + kHour) + values + R"('{"light":40}'),)" + "(" + text(early) + ", " +
          text(early + 6 * kHour) + values + R"('{"deep":60,"light":200,"rem":true}'),)" + "(" +
          text(outside) + ", " + text(outside + 8 * kHour) + values + R"('{"light":500}'),)" + "(" +
          text(early + 60) + ", " + text(early + kHour) + values + "'[]');");

  const std::int64_t workout = window[13].start + 8 * kHour;
  auto workoutRow = [&](std::int64_t start, const std::string& sport, const std::string& kcal,
                        const std::string& strain) {
    return "(" + text(start) + ", " + text(start + kHour) + ", " + sport + ", " + kcal +
           ", 142.5, 171.49, " + strain + ", 812.5)";
  };
  db.exec("INSERT INTO workout VALUES " + workoutRow(workout, "'Run'", "0.5", "50") + ", " +
          workoutRow(workout, "NULL", "0.5", "120") + ", " +
          workoutRow(window[0].start - 1, "'Before'", "0.5", "50") + ", " +
          workoutRow(workout + kHour, "'NoEnergy'", "NULL", "50") + ";");

  test::IngestTestServer server;
  writeConfig({{"token", "vth_e2e_secret"}, {"apiUrl", server.baseUrl()}},
              configFileURL(home.path()));
  const auto result = test::runProcess({test::helperBinary(), "--sync-once"},
                                       {{"HOME", home.path().string()},
                                        {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
                                        {"TZ", "Europe/Berlin"}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(server.requests().size(), 1u);
  const auto document = nlohmann::json::parse(server.requests()[0].body);

  const nlohmann::json sleep = nlohmann::json::array({
      sleepRecord(night, night + 8 * kHour, older.day, 90, 250, 80, 20),
      sleepRecord(early, early + 6 * kHour, recent.day, 60, 200, 1, 0),
  });
  const nlohmann::json workouts = nlohmann::json::array({
      workoutRecord(workout, "Run", 10.5),
      workoutRecord(workout, "Activity", 21.0),
  });
  // Text comparison, so integers and doubles stay apart.
  EXPECT_EQ(document.at("sleep").dump(), sleep.dump());
  EXPECT_EQ(document.at("workouts").dump(), workouts.dump());
}

}  // namespace
}  // namespace vantorel
