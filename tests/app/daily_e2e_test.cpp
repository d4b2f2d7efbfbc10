// The built helper in one-shot mode posts the daily records of the real current window.
#include <gtest/gtest.h>

#include <chrono>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/derived_samples.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "zone/day_calendar.h"

namespace vantorel {
namespace {

using nlohmann::json;

constexpr const char* kZone = "Europe/Berlin";

double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

json nullRecord(const std::string& day) {
  json r = {{"day", day}};
  for (const char* key :
       {"recovery", "sleepTotalMin", "sleepNeedMin", "sleepEfficiency", "hrv", "rhr", "respRate",
        "spo2", "skinTemp", "strain", "stress", "resilience", "steps", "activeKcal"}) {
    r[key] = nullptr;
  }
  return r;
}

TEST(DailyEndToEnd, PostsTheMergedRecordsOfTheCurrentWindow) {
  test::TempDir home;
  test::SqliteFixture db(home / "kordo.sqlite");
  // The binary reads the real clock, so the fixture is laid out around today.
  const std::vector<WindowDay> window = DayCalendar(zoneNamed(kZone)).window(nowSeconds());
  ASSERT_EQ(window.size(), 14u);
  const WindowDay& oldest = window.front();
  const WindowDay& today = window.back();
  const std::string columns =
      "deviceId, day, recovery, strain, skinTempDevC, steps, activeKcalEst, efficiency";
  auto metric = [&](const std::string& values) {
    db.exec("INSERT INTO dailyMetric (" + columns + ") VALUES (" + values + ");");
  };
  metric("'band', '" + oldest.day + "', 55, 9, NULL, 812.9, 412.5, 80");
  metric("'my-kordo', '" + oldest.day + "', NULL, 12, -0.125, NULL, NULL, NULL");
  metric("'my-kordo', '" + window[7].day + "', NULL, NULL, 0.4, 900, NULL, 90");  // skipped
  db.exec("INSERT INTO dailyMetric (deviceId, day, respRateBpm) VALUES ('my-kordo', '" + today.day +
          "', 0);");
  db.exec(test::hrSamplesSql(today.start, 60, 50));
  db.exec(test::rrIntervalsSql(test::alternatingBeats(static_cast<double>(today.start), 51)));
  db.exec(test::hrSamplesSql(oldest.start - 3600, 60, 40));  // the day before the window

  test::IngestTestServer server;
  writeConfig({{"token", "vth_e2e_secret"}, {"apiUrl", server.baseUrl()}},
              configFileURL(home.path()));
  const test::ProcessResult result = test::runProcess(
      {test::helperBinary(), "--sync-once"}, {{"HOME", home.path().string()},
                                              {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
                                              {"TZ", kZone}});
  if (DayCalendar(zoneNamed(kZone)).window(nowSeconds()) != window) {
    GTEST_SKIP() << "the day changed during the run";
  }
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(server.requests().size(), 1u);

  json first = nullRecord(oldest.day);
  first.update({{"recovery", 55.0},
                {"sleepEfficiency", 80.0},
                {"strain", 2.52},
                {"skinTemp", -0.13},
                {"steps", 812},
                {"activeKcal", 413}});
  json last = nullRecord(today.day);
  last.update({{"respRate", 0.0}, {"rhr", 53.0}, {"hrv", 10.0}});
  const json posted = json::parse(server.requests()[0].body);
  EXPECT_EQ(posted["daily"].dump(), json::array({first, last}).dump());
}

}  // namespace
}  // namespace vantorel
