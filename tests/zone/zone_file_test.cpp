// Zone files as the C library takes them: which it uses, the rule it reads, and read failures.
#include "zone/zone_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <optional>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zone_files.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::makeZoneFile;

#ifdef __GLIBC__
// Whether the C library reads the zone file at `path`: its local time then has a name, where
// the rule it falls back to (the path) gives none.
bool cLibraryUses(const fs::path& path) {
  const test::ScopedEnv tz("TZ", path.string());
  const std::time_t at = 1775217600;  // 2026-04-03T12:00Z
  std::tm local{};
  return ::localtime_r(&at, &local) != nullptr && local.tm_zone && *local.tm_zone != '\0';
}
#endif

TEST(ZoneFile, UsedWhereTheCLibraryUsesItWithTheRuleItReads) {
  test::TempDir dir;
  const std::string zone = makeZoneFile({});
  const struct {
    const char* label;
    std::string bytes;
    bool usable;
    std::optional<std::string> rule;
    bool cLibraryUses;
  } cases[] = {
      {"as zic writes it", zone, true, "JST-9", true},
      {"of version 3", makeZoneFile({.version = '3'}), true, "JST-9", true},
      {"with a longer rule", makeZoneFile({.footer = "\nCET-1CEST,M3.5.0,M10.5.0/3\n"}), true,
       "CET-1CEST,M3.5.0,M10.5.0/3", true},
      {"followed by other bytes", zone + "other\nbytes", true, "JST-9", true},
      // Read as far as the bound, like the C library, which reads all of it.
      {"followed by bytes past the bound", zone + std::string(kMaxZoneFileBytes, 'x'), true,
       "JST-9", true},
      {"of version 1, without a rule", makeZoneFile({.version = '\0'}), true, std::nullopt, true},
      {"without the newline before its rule", makeZoneFile({.footer = "JST-9\n"}), true,
       std::nullopt, true},
      {"with an empty rule", makeZoneFile({.footer = "\n\n"}), true, std::nullopt, true},
      // The C library drops the last byte, which is the rule's newline in every real file.
      {"without the newline after its rule", makeZoneFile({.footer = "\nJST-9"}), true, "JST-",
       true},
      {"with an abbreviation just past the characters", makeZoneFile({.abbreviation = 4}), true,
       "JST-9", true},
      // What the C library does not use.
      {"with nothing after the data", makeZoneFile({.footer = ""}), false, std::nullopt, false},
      {"with only a newline after the data", makeZoneFile({.footer = "\n"}), false, std::nullopt,
       false},
      {"cut short", zone.substr(0, zone.size() - 12), false, std::nullopt, false},
      {"with a transition to no type", makeZoneFile({.transitionType = 1}), false, std::nullopt,
       false},
      {"with a DST flag of 2", makeZoneFile({.isDst = 2}), false, std::nullopt, false},
      {"with an abbreviation beyond the characters", makeZoneFile({.abbreviation = 5}), false,
       std::nullopt, false},
      {"with no second header", zone.substr(0, zone.find("TZif", 4)), false, std::nullopt, false},
      {"that starts like one", "TZif but not", false, std::nullopt, false},
      {"of text", "Asia/Tokyo\n", false, std::nullopt, false},
      {"that is empty", "", false, std::nullopt, false},
      // No zone compiler writes as much; the bound is ours, the C library would read it.
      {"with more data than the bound", makeZoneFile({.transitions = 40000}), false, std::nullopt,
       true},
  };
  int index = 0;
  for (const auto& c : cases) {
    const fs::path file = dir / ("zone" + std::to_string(index++));
    test::writeFile(file, c.bytes);
    const std::optional<ZoneFile> read = readZoneFile(file);
    ASSERT_EQ(read.has_value(), c.usable) << c.label;
    if (read) {
      EXPECT_EQ(read->rule, c.rule) << c.label;
    }
#ifdef __GLIBC__
    EXPECT_EQ(cLibraryUses(file), c.cLibraryUses) << c.label;
#endif
  }
}

TEST(ZoneFile, WhatIsNoFileOrCannotBeReadIsNoZone) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("missing", dir / "dangling");
  std::vector<fs::path> paths = {dir / "missing", dir / "dangling", dir.path(), dir / "fifo"};
#ifdef __linux__
  // A regular file of size 0 whose every read fails with EIO.
  if (fs::exists("/proc/self/mem")) paths.emplace_back("/proc/self/mem");
#endif
  for (const fs::path& path : paths) EXPECT_FALSE(readZoneFile(path)) << path;
}

}  // namespace
}  // namespace vantorel
