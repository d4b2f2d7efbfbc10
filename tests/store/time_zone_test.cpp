// The system's time zone as TZ and /etc/localtime give it: the id sent, and the days it cuts.
#include "store/time_zone.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "store/day_calendar.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

const fs::path kZoneinfo = "/usr/share/zoneinfo";

// Instants whose windows hold a change of daylight time in the north or the south.
constexpr double kNows[] = {
    1773403200,  // 2026-03-13T12:00Z: New York's spring day
    1775217600,  // 2026-04-03T12:00Z: Berlin's spring day, Sao Paulo without DST
    1793534400,  // 2026-11-01T12:00Z: Berlin's autumn day
    1794312000,  // 2026-11-10T12:00Z: New York's autumn day
};

// A window as text, for readable failures: "day@start" for each day, and the last end.
std::string describe(const std::vector<WindowDay>& window) {
  std::string text;
  for (const WindowDay& day : window) text += day.day + "@" + std::to_string(day.start) + " ";
  return window.empty() ? text : text + "end " + std::to_string(window.back().end);
}

// Every window and day text of `id` equals those of the IANA zone `sameAs`.
void expectSameDays(const std::string& id, const std::string& sameAs, const std::string& label) {
  const DayCalendar calendar(id), reference(sameAs);
  for (const double now : kNows) {
    EXPECT_EQ(describe(calendar.window(now)), describe(reference.window(now))) << label;
    EXPECT_EQ(calendar.dayText(now - 11 * 3600), reference.dayText(now - 11 * 3600)) << label;
  }
}

class TimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kZoneinfo / "America/New_York")) GTEST_SKIP() << "no zoneinfo directory";
  }
  test::TempDir dir_;
};

TEST_F(TimeZone, EachFormOfTzNamesTheZoneThatTheSystemMeans) {
  fs::create_symlink(kZoneinfo / "Asia/Tokyo", dir_ / "tokyo");
  fs::create_symlink("tokyo", dir_ / "via-relative-link");
  fs::create_symlink(kZoneinfo, dir_ / "zoneinfo-link");
  fs::create_symlink(kZoneinfo / "posix", dir_ / "posix-link");
  fs::copy_file(kZoneinfo / "Europe/Berlin", dir_ / "berlin-copy");
  const std::string tmp = dir_.path().string();
  const struct {
    std::string tz, id, sameDaysAs;
  } cases[] = {
      {":/usr/share/zoneinfo/America/New_York", "America/New_York", "America/New_York"},
      {"/usr/share/zoneinfo/America/New_York", "America/New_York", "America/New_York"},
      {":America/New_York", "America/New_York", "America/New_York"},
      {"America/New_York", "America/New_York", "America/New_York"},
      {"/usr/share/zoneinfo//America/./New_York", "America/New_York", "America/New_York"},
      {"/usr/share/zoneinfo/US/Eastern", "US/Eastern", "America/New_York"},
      {"EST5EDT", "EST5EDT", "America/New_York"},
      {"posix/Europe/Berlin", "Europe/Berlin", "Europe/Berlin"},
      {":/usr/share/zoneinfo/right/Europe/Berlin", "Europe/Berlin", "Europe/Berlin"},
      // Symbolic links in a folder of our own, to the file and to the directories above it.
      {tmp + "/tokyo", "Asia/Tokyo", "Asia/Tokyo"},
      {":" + tmp + "/via-relative-link", "Asia/Tokyo", "Asia/Tokyo"},
      {tmp + "/zoneinfo-link/America/Sao_Paulo", "America/Sao_Paulo", "America/Sao_Paulo"},
      {tmp + "/posix-link/Australia/Sydney", "Australia/Sydney", "Australia/Sydney"},
      // No name to be found: the rule that the C library applies.
      {tmp + "/berlin-copy", "CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3", "Australia/Sydney"},
      {"<+0530>-5:30", "<+0530>-5:30", "Asia/Kolkata"},
      {"JST-9", "Etc/GMT-9", "Asia/Tokyo"},
      {"GMT+5", "Etc/GMT+5", "America/Bogota"},
      // What the C library reads as UTC.
      {"", "UTC", "UTC"},
      {"UTC0", "UTC", "UTC"},
      {"/nonexistent/zone", "UTC", "UTC"},
      {"No/Such_Zone", "UTC", "UTC"},
  };
  for (const auto& c : cases) {
    const test::ScopedEnv tz("TZ", c.tz);
    const std::string id = currentTimezoneId();
    EXPECT_EQ(id, c.id) << "TZ=" << c.tz;
    expectSameDays(id, c.sameDaysAs, "TZ=" + c.tz);
  }
}

TEST_F(TimeZone, UnsetTzAndTheLocaltimePathNameTheSameKnownZone) {
  std::string unset, path;
  {
    const test::ScopedEnv tz("TZ", std::nullopt);
    unset = currentTimezoneId();
  }
  {
    const test::ScopedEnv tz("TZ", ":/etc/localtime");
    path = currentTimezoneId();
  }
  EXPECT_EQ(path, unset);
  // A zone of the installed database, not UTC standing in for an unknown one.
  EXPECT_TRUE(fs::exists(*zoneinfoFile(unset, systemZoneFiles()))) << unset;
}

TEST_F(TimeZone, UnsetTzFollowsLocaltime) {
  const fs::path localtime = dir_ / "localtime", written = dir_ / "timezone";
  const ZoneFiles files{localtime, written, systemZoneFiles().zoneinfoDirs};
  const auto copyOf = [&](const char* zone, const std::optional<std::string>& name) {
    return [&localtime, &written, zone, name] {
      fs::copy_file(kZoneinfo / zone, localtime);
      if (name) test::writeFile(written, *name + "\n");
    };
  };
  const struct {
    const char* label;
    std::function<void()> make;
    std::string id;
  } cases[] = {
      {"a link into the zoneinfo directory",
       [&] { fs::create_symlink(kZoneinfo / "America/Santiago", localtime); }, "America/Santiago"},
      {"a link to a link",
       [&] {
         fs::create_symlink(kZoneinfo / "Europe/Lisbon", dir_ / "zone");
         fs::create_symlink("zone", localtime);
       },
       "Europe/Lisbon"},
      // A copy: the name written beside it when its zone has the same file, else the
      // database's own zone of that content, never a Link's older name.
      {"a copy", copyOf("Asia/Tokyo", std::nullopt), "Asia/Tokyo"},
      {"a copy whose data has older names", copyOf("Europe/Berlin", std::nullopt), "Europe/Berlin"},
      {"a copy of a renamed zone", copyOf("America/Nuuk", std::nullopt), "America/Nuuk"},
      {"a copy named beside it", copyOf("Asia/Tokyo", "Japan"), "Japan"},
      {"a copy named beside it as another zone", copyOf("Asia/Tokyo", "Europe/Paris"),
       "Asia/Tokyo"},
      {"a copy named beside it as nothing", copyOf("Asia/Tokyo", "../../etc/passwd"), "Asia/Tokyo"},
      {"a copy of no zone in the database",
       [&] {
         std::string data = test::readFile(kZoneinfo / "Europe/Berlin");
         data.replace(data.find("LMT"), 3, "XMT");  // the abbreviation of its first years
         test::writeFile(localtime, data);
       },
       "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"nothing", [] {}, "UTC"},
      {"a file that is no zone", [&] { test::writeFile(localtime, "TZif but not"); }, "UTC"},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    fs::remove(localtime, ignored);
    fs::remove(dir_ / "zone", ignored);
    fs::remove(written, ignored);
    c.make();
    EXPECT_EQ(timezoneIdFor(std::nullopt, files), c.id) << c.label;
  }
}

TEST_F(TimeZone, RecentlyAddedZoneKeepsItsNameAndItsDays) {
  // Added to the zone database in 2022, so unknown to older zone tables. US rules at UTC-7.
  const char* name = "America/Ciudad_Juarez";
  if (!fs::exists(kZoneinfo / name)) GTEST_SKIP() << "zoneinfo predates " << name;
  const test::ScopedEnv tz("TZ", name);
  EXPECT_EQ(currentTimezoneId(), name);
  expectSameDays(name, "America/Denver", name);
}

}  // namespace
}  // namespace vantorel
