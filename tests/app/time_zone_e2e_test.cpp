// The built helper under real TZ settings: the zone it names and the nights it cuts.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "store/day_calendar.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

TEST(TimeZoneEndToEnd, PayloadNamesTheConfiguredZoneAndCutsItsNights) {
  const fs::path zoneinfo = "/usr/share/zoneinfo";
  if (!fs::exists(zoneinfo / "America/New_York")) GTEST_SKIP() << "no zoneinfo directory";
  test::TempDir dir;
  fs::create_symlink(zoneinfo / "Asia/Tokyo", dir / "zone-link");
  const struct {
    std::string tz, id, sameDaysAs;
  } cases[] = {
      {":/usr/share/zoneinfo/America/New_York", "America/New_York", "America/New_York"},
      {(dir / "zone-link").string(), "Asia/Tokyo", "Asia/Tokyo"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"},
  };
  int index = 0;
  for (const auto& c : cases) {
    // One session just after a local midnight and one just before the next: a zone off by
    // half an hour or more puts one of them on another night.
    const std::vector<WindowDay> window = DayCalendar(c.sameDaysAs).window(nowSeconds());
    ASSERT_EQ(window.size(), 14u);
    const std::int64_t afterMidnight = window[5].start + 1800;
    const std::int64_t beforeMidnight = window[9].end - 1800;
    test::SqliteFixture db(dir / ("kordo" + std::to_string(index++) + ".sqlite"));
    for (const std::int64_t start : {afterMidnight, beforeMidnight}) {
      db.exec("INSERT INTO sleepSession VALUES (" + std::to_string(start) + ", " +
              std::to_string(start + 600) + R"(, 90, 50, 60, '{"light":10}');)");
    }
    const test::ProcessResult result = test::runProcess(
        {test::helperBinary(), "--print-payload"}, {{"HOME", dir.path().string()},
                                                    {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
                                                    {"TZ", c.tz}});
    if (DayCalendar(c.sameDaysAs).window(nowSeconds()) != window) {
      GTEST_SKIP() << "the day changed during the run";
    }
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["timezone"], c.id) << "TZ=" << c.tz;
    ASSERT_EQ(document["sleep"].size(), 2u) << "TZ=" << c.tz;
    EXPECT_EQ(document["sleep"][0]["night"], window[5].day) << "TZ=" << c.tz;
    EXPECT_EQ(document["sleep"][1]["night"], window[9].day) << "TZ=" << c.tz;
  }
}

}  // namespace
}  // namespace vantorel
