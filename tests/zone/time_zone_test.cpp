// The system's time zone as TZ and /etc/localtime give it: the id sent, and the days it cuts.
#include "zone/time_zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zone_files.h"
#include "zone/day_calendar.h"
#include "zone/zone.h"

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

// Every window and day text of `zone` equals those of the IANA zone `sameAs`.
void expectSameDays(const Zone& zone, const std::string& sameAs, const std::string& label) {
  const DayCalendar calendar(zone), reference(zoneNamed(sameAs));
  for (const double now : kNows) {
    EXPECT_EQ(describe(calendar.window(now)), describe(reference.window(now))) << label;
    EXPECT_EQ(calendar.dayText(now - 11 * 3600), reference.dayText(now - 11 * 3600)) << label;
  }
}

// The GNU C library's days, which the helper follows; other C libraries differ in details.
#ifdef __GLIBC__
// The local date of `t` by the C library, for the TZ currently set.
std::string cDateText(std::int64_t t) {
  const std::time_t at = t;
  std::tm local{};
  char text[16] = "?";
  if (::localtime_r(&at, &local)) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Every window of `zone` starts its days where the C library's local date turns, for the TZ
// currently set.
void expectCLibraryDays(const Zone& zone, const std::string& label) {
  const DayCalendar calendar(zone);
  for (const double now : kNows) {
    for (const WindowDay& day : calendar.window(now)) {
      EXPECT_EQ(cDateText(day.start), day.day) << label;
      EXPECT_NE(cDateText(day.start - 1), day.day) << label;
    }
  }
}
#endif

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
  fs::copy_file(kZoneinfo / "Asia/Tokyo", dir_ / "tokyo-copy");
  fs::create_symlink(kZoneinfo / "Asia", dir_ / "asia-link");
  test::writeFile(dir_ / "not-a-zone", "Asia/Tokyo\n");
  // More than is read of a zone file, behind a whole one: the C library reads the zone.
  test::writeFile(dir_ / "tokyo-and-more",
                  test::readFile(kZoneinfo / "Asia/Tokyo") + std::string(300 << 10, 'x'));
  const std::string tmp = dir_.path().string();
  // Relative paths go from the zoneinfo directory, wherever the process is.
  const std::string up = test::upToRoot(kZoneinfo);
  const std::string zoneinfoFromRoot = kZoneinfo.relative_path().string();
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
      // Relative paths with ".." parts, which the C library opens as they are written.
      {up + zoneinfoFromRoot + "/Asia/Tokyo", "Asia/Tokyo", "Asia/Tokyo"},
      {":Asia/../Europe/Berlin", "Europe/Berlin", "Europe/Berlin"},
      {up + tmp.substr(1) + "/tokyo-copy", "Etc/GMT-9", "Asia/Tokyo"},
      // ".." after a linked directory goes up from where the link leads.
      {tmp + "/asia-link/../Europe/Berlin", "Europe/Berlin", "Europe/Berlin"},
      {tmp + "/tokyo-and-more", "Etc/GMT-9", "Asia/Tokyo"},
      // What the C library reads as UTC.
      {"", "UTC", "UTC"},
      {"UTC0", "UTC", "UTC"},
      {"/nonexistent/zone", "UTC", "UTC"},
      {"No/Such_Zone", "UTC", "UTC"},
      {tmp + "/not-a-zone", "UTC", "UTC"},
      {up + tmp.substr(1) + "/not-a-zone", "UTC", "UTC"},
      {tmp, "UTC", "UTC"},
#ifdef __linux__
      // A regular file of size 0 whose every read fails with EIO.
      {"/proc/self/mem", "UTC", "UTC"},
      {":/proc/self/mem", "UTC", "UTC"},
#endif
  };
  for (const auto& c : cases) {
    const test::ScopedEnv tz("TZ", c.tz);
    // The name and the days come from one resolution of TZ.
    const Zone zone = currentZone();
    EXPECT_EQ(zone.name, c.id) << "TZ=" << c.tz;
    expectSameDays(zone, c.sameDaysAs, "TZ=" + c.tz);
#ifdef __GLIBC__
    // right/ zones count leap seconds, which the days leave out.
    if (c.tz.find("right/") == std::string::npos) expectCLibraryDays(zone, "TZ=" + c.tz);
#endif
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

TEST_F(TimeZone, RelativeTzOpensUnderTheZoneinfoDirectoryAsTheSystemResolvesIt) {
  const fs::path zoneinfo = dir_ / "zoneinfo";
  const ZoneFiles files{dir_ / "localtime", dir_ / "timezone", {zoneinfo}};
  test::writeFile(zoneinfo / "JST-9", "not a zone\n");
  // Tokyo's data under Berlin's name, and a link to the system's Asia folder beside it.
  fs::create_directories(zoneinfo / "Europe");
  fs::copy_file(kZoneinfo / "Asia/Tokyo", zoneinfo / "Europe/Berlin");
  fs::create_symlink(kZoneinfo / "Asia", zoneinfo / "asia-link");
  test::writeFile(zoneinfo / "too-large", test::makeZoneFile({.transitions = 40000}));
  const struct {
    std::string tz, id;
  } cases[] = {
      // A file that the C library cannot use leaves the text to be read as a rule.
      {"JST-9", "Etc/GMT-9"},
      {"Europe/Berlin", "Europe/Berlin"},
      // The system's own Berlin, which is not in this zoneinfo directory: its rule.
      {"asia-link/../Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"},
      // More than is read of a zone file; the C library would read it, but no zone compiler
      // writes one.
      {"too-large", "UTC"},
      {(zoneinfo / "too-large").string(), "UTC"},
  };
  for (const auto& c : cases) EXPECT_EQ(timezoneIdFor(c.tz, files), c.id) << "TZ=" << c.tz;
}

TEST_F(TimeZone, RecentlyAddedZoneKeepsItsNameAndItsDays) {
  // Added to the zone database in 2022, so unknown to older zone tables. US rules at UTC-7.
  const char* name = "America/Ciudad_Juarez";
  if (!fs::exists(kZoneinfo / name)) GTEST_SKIP() << "zoneinfo predates " << name;
  const test::ScopedEnv tz("TZ", name);
  const Zone zone = currentZone();
  EXPECT_EQ(zone.name, name);
  expectSameDays(zone, "America/Denver", name);
}

}  // namespace
}  // namespace vantorel
