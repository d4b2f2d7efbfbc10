// The built helper at chosen local times (faketime): the days and nights of zones whose rules
// changed lately.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/derived_samples.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using nlohmann::json;

// The instant of the local time `text` ("yyyy-mm-dd hh:mm:ss") in zone `tz`, by the C library.
std::int64_t localInstant(const std::string& tz, const std::string& text) {
  const test::ScopedEnv zone("TZ", tz);
  std::tm local{};
  local.tm_isdst = -1;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &local.tm_year, &local.tm_mon, &local.tm_mday,
                  &local.tm_hour, &local.tm_min, &local.tm_sec) != 6) {
    ADD_FAILURE() << "not a local time: " << text;
  }
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

void insertSleep(test::SqliteFixture& db, std::int64_t start, std::int64_t minutes) {
  db.exec("INSERT INTO sleepSession VALUES (" + std::to_string(start) + ", " +
          std::to_string(start + minutes * 60) +
          ", 90, 50, 60, '{\"light\":" + std::to_string(minutes) + "}');");
}

// --print-payload with the clock set to the local time `now` in zone `tz`.
json payloadAt(const std::string& tz, const std::string& now, const test::TempDir& home,
               const test::SqliteFixture& db) {
  const std::string faketime = test::findProgram("faketime");
  EXPECT_FALSE(faketime.empty()) << "faketime is not installed";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const test::ProcessResult result = test::runProcess(
      {faketime, "-f", "@" + now, test::helperBinary(), "--print-payload"},
      {{"HOME", home.path().string()},
       {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
       {"TZ", tz},
       // The clock library comes before the sanitizer's runtime.
       {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return json::parse(result.out, nullptr, false);
}

std::vector<std::string> nights(const json& document) {
  std::vector<std::string> result;
  for (const json& record : document["sleep"]) result.push_back(record["night"]);
  return result;
}

TEST(FakedClockEndToEnd, LateEveningStaysOnItsOwnDay) {
  // Mexico City dropped summer time in 2022; Almaty moved from UTC+6 to UTC+5 in 2024.
  const struct {
    std::string tz, now, day;
  } cases[] = {
      {"America/Mexico_City", "2026-07-09 23:50:00", "2026-07-09"},
      {"Asia/Almaty", "2026-03-15 23:50:00", "2026-03-15"},
  };
  for (const auto& c : cases) {
    test::TempDir home;
    test::SqliteFixture db(home / "kordo.sqlite");
    const std::int64_t evening = localInstant(c.tz, c.day + " 23:05:00");
    insertSleep(db, evening, 39);
    db.exec(test::hrSamplesSql(evening, 60, 50));
    const json document = payloadAt(c.tz, c.now, home, db);
    EXPECT_EQ(document["timezone"], c.tz);
    EXPECT_EQ(nights(document), std::vector<std::string>{c.day}) << c.tz;
    ASSERT_TRUE(document["daily"].is_array() && !document["daily"].empty()) << c.tz;
    EXPECT_EQ(document["daily"].back()["day"], c.day) << c.tz;
    EXPECT_FALSE(document["daily"].back()["rhr"].is_null()) << c.tz;
  }
}

TEST(FakedClockEndToEnd, WindowEndsToday) {
  const struct {
    std::string tz, now, firstDay, lastDay;
  } cases[] = {
      {"America/Mexico_City", "2026-07-09 23:50:00", "2026-06-26", "2026-07-09"},
      {"Asia/Almaty", "2026-03-15 23:30:00", "2026-03-02", "2026-03-15"},
      {"Asia/Almaty", "2026-03-16 00:10:00", "2026-03-03", "2026-03-16"},
  };
  for (const auto& c : cases) {
    test::TempDir home;
    test::SqliteFixture db(home / "kordo.sqlite");
    // One session at the start of the first day and one at the end of the last: both in
    // the window exactly when its days are the zone's.
    insertSleep(db, localInstant(c.tz, c.firstDay + " 00:01:00"), 30);
    insertSleep(db, localInstant(c.tz, c.lastDay + " 00:02:00"), 30);
    insertSleep(db, localInstant(c.tz, c.firstDay + " 00:00:00") - 120, 30);  // before it
    const json document = payloadAt(c.tz, c.now, home, db);
    EXPECT_EQ(nights(document), (std::vector<std::string>{c.firstDay, c.lastDay}))
        << c.tz << " " << c.now;
  }
}

TEST(FakedClockEndToEnd, SessionsEitherSideOfMidnightAreTwoNights) {
  for (const std::string tz : {"America/Mexico_City", "Asia/Almaty", "Europe/Berlin"}) {
    test::TempDir home;
    test::SqliteFixture db(home / "kordo.sqlite");
    const std::int64_t midnight = localInstant(tz, "2026-07-10 00:00:00");
    insertSleep(db, midnight - 30, 200);  // the longer one
    insertSleep(db, midnight + 30, 100);
    const json document = payloadAt(tz, "2026-07-12 12:00:00", home, db);
    EXPECT_EQ(nights(document), (std::vector<std::string>{"2026-07-09", "2026-07-10"})) << tz;
  }
}

}  // namespace
}  // namespace vantorel
