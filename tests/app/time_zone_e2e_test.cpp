// The built helper under real TZ settings: the zone it names and the nights it cuts.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/zone_files.h"
#include "zone/day_calendar.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

const fs::path kZoneinfo = "/usr/share/zoneinfo";

double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

struct TzCase {
  std::string tz, id, sameDaysAs;
};

// TZ values whose zone file the C library cannot use, or reaches by a relative path with
// ".." parts, with the files they name made in `dir`.
std::vector<TzCase> unusualZoneFiles(const test::TempDir& dir) {
  test::writeFile(dir / "not-a-zone", "Asia/Tokyo\n");
  // More than is read of a zone file, behind a whole one: the C library reads the zone.
  test::writeFile(dir / "tokyo-and-more",
                  test::readFile(kZoneinfo / "Asia/Tokyo") + std::string(300 << 10, 'x'));
  const std::string up = test::upToRoot(kZoneinfo);
  return {
      {up + kZoneinfo.relative_path().string() + "/Asia/Tokyo", "Asia/Tokyo", "Asia/Tokyo"},
      {(dir / "not-a-zone").string(), "UTC", "UTC"},
      {(dir / "tokyo-and-more").string(), "Etc/GMT-9", "Asia/Tokyo"},
#ifdef __linux__
      // A regular file of size 0 whose every read fails with EIO.
      {"/proc/self/mem", "UTC", "UTC"},
#endif
  };
}

TEST(TimeZoneEndToEnd, PayloadNamesTheConfiguredZoneAndCutsItsNights) {
  if (!fs::exists(kZoneinfo / "America/New_York")) GTEST_SKIP() << "no zoneinfo directory";
  test::TempDir dir;
  fs::create_symlink(kZoneinfo / "Asia/Tokyo", dir / "zone-link");
  std::vector<TzCase> cases = {
      {":/usr/share/zoneinfo/America/New_York", "America/New_York", "America/New_York"},
      {(dir / "zone-link").string(), "Asia/Tokyo", "Asia/Tokyo"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"},
  };
  for (TzCase& c : unusualZoneFiles(dir)) cases.push_back(std::move(c));
  int index = 0;
  for (const auto& c : cases) {
    // One session just after a local midnight and one just before the next: a zone off by
    // half an hour or more puts one of them on another night.
    const std::vector<WindowDay> window = DayCalendar(zoneNamed(c.sameDaysAs)).window(nowSeconds());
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
    if (DayCalendar(zoneNamed(c.sameDaysAs)).window(nowSeconds()) != window) {
      GTEST_SKIP() << "the day changed during the run";
    }
    ASSERT_EQ(result.exitCode, 0) << "TZ=" << c.tz << ": " << result.err;
    const auto document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["timezone"], c.id) << "TZ=" << c.tz;
    ASSERT_EQ(document["sleep"].size(), 2u) << "TZ=" << c.tz;
    EXPECT_EQ(document["sleep"][0]["night"], window[5].day) << "TZ=" << c.tz;
    EXPECT_EQ(document["sleep"][1]["night"], window[9].day) << "TZ=" << c.tz;
  }
}

TEST(TimeZoneEndToEnd, StatusAndSyncRunWhateverTheZoneFile) {
  if (!fs::exists(kZoneinfo / "Asia/Tokyo")) GTEST_SKIP() << "no zoneinfo directory";
  test::TempDir dir;
  test::SqliteFixture db(dir / "kordo.sqlite");
  test::IngestTestServer server;
  writeConfig({{"token", "vth_e2e_secret"}, {"apiUrl", server.baseUrl()}},
              configFileURL(dir.path()));
  std::size_t uploads = 0;
  for (const TzCase& c : unusualZoneFiles(dir)) {
    const std::map<std::string, std::string> environment = {
        {"HOME", dir.path().string()},
        {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
        {"TZ", c.tz}};
    const test::ProcessResult status =
        test::runProcess({test::helperBinary(), "--status"}, environment);
    EXPECT_EQ(status.exitCode, 0) << "TZ=" << c.tz << ": " << status.out << status.err;
    EXPECT_EQ(status.err, "") << "TZ=" << c.tz;
    const test::ProcessResult sync =
        test::runProcess({test::helperBinary(), "--sync-once"}, environment);
    EXPECT_EQ(sync.exitCode, 0) << "TZ=" << c.tz << ": " << sync.err;
    EXPECT_EQ(sync.out.rfind("Synced: daily ", 0), 0u) << "TZ=" << c.tz << ": " << sync.out;
    const std::vector<test::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), ++uploads) << "TZ=" << c.tz;
    EXPECT_EQ(nlohmann::json::parse(requests.back().body)["timezone"], c.id) << "TZ=" << c.tz;
  }
}

}  // namespace
}  // namespace vantorel
