// Naming the system's time zone from TZ, zone file paths, symbolic links and file contents.
#include "zone/time_zone.h"

#include <sstream>
#include <string_view>

#include "base/file_read.h"
#include "config/environment.h"
#include "zone/icu_zone.h"
#include "zone/posix_zone.h"
#include "zone/zone_file.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Links followed from a zone file path before giving up on a loop.
constexpr int kMaxLinks = 32;
// The zone lists and /etc/timezone are read whole or not at all; tzdata.zi, the largest,
// is about 110 KiB.
constexpr std::size_t kMaxListBytes = 4 << 20;

// `name` without a leading "posix/" or "right/": the same zones, without and with leap seconds.
std::string withoutSubtree(const std::string& name) {
  for (const std::string_view prefix : {"posix/", "right/"}) {
    if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
  }
  return name;
}

// The text of the list file at `path` as lines; empty when it cannot be read whole.
std::istringstream listFile(const fs::path& path) {
  const std::optional<std::string> text = readFileStart(path, kMaxListBytes + 1);
  if (text && text->size() <= kMaxListBytes) return std::istringstream(*text);
  return std::istringstream();
}

// The first zoneinfo directory that exists.
std::optional<fs::path> firstZoneinfoDir(const ZoneFiles& files) {
  std::error_code error;
  for (const fs::path& dir : files.zoneinfoDirs) {
    if (fs::is_directory(dir, error)) return dir;
  }
  return std::nullopt;
}

// The name of `path` (absolute and normal) relative to a zoneinfo directory, when a zone
// file is there under that name: not the files that stand for another zone.
std::optional<std::string> nameInZoneinfo(const fs::path& path, const ZoneFiles& files) {
  std::error_code error;
  for (const fs::path& dir : files.zoneinfoDirs) {
    // The directory as given, and its real path: macOS links its names elsewhere.
    for (const fs::path& root : {dir, fs::weakly_canonical(dir, error)}) {
      const fs::path relative = path.lexically_relative(root);
      if (relative.empty() || relative == "." || *relative.begin() == "..") continue;
      const std::string name = withoutSubtree(relative.generic_string());
      if (name != "localtime" && name != "posixrules" && readZoneFile(path)) return name;
    }
  }
  return std::nullopt;
}

// The zone name of the file at `path`: its own path, or one that its links lead to, or its
// real path, under a zoneinfo directory.
std::optional<std::string> zoneFileName(const fs::path& start, const ZoneFiles& files) {
  std::error_code error;
  fs::path path = start;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    path = fs::absolute(path, error);
    if (error) return std::nullopt;
    // The path as written names the file only where it leads to the file that is opened:
    // ".." after a linked directory goes up from the link's target, not from the link.
    const fs::path normal = path.lexically_normal();
    if (fs::equivalent(normal, path, error)) {
      if (auto name = nameInZoneinfo(normal, files)) return name;
    }
    if (!fs::is_symlink(path, error)) break;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  // Links in the directories above the file are only seen in its real path.
  const fs::path real = fs::canonical(start, error);
  if (error) return std::nullopt;
  return nameInZoneinfo(real, files);
}

// Whether zone `name` has a file whose bytes are `content`.
bool zoneHasContent(const std::string& name, const std::string& content, const ZoneFiles& files) {
  const std::optional<fs::path> file = zoneinfoFile(name, files);
  std::error_code error;
  if (!file || fs::file_size(*file, error) != content.size() || error) return false;
  const std::optional<ZoneFile> zone = readZoneFile(*file);
  return zone && zone->bytes == content;
}

// The name of a copied zone file with bytes `content`: the one written beside it when that
// zone's file is the same, else the first canonical zone whose file is the same. Link names
// are never chosen here: they are older names (Atlantic/Jan_Mayen for Europe/Berlin's data).
std::optional<std::string> copiedZoneName(const std::string& content, const ZoneFiles& files) {
  std::istringstream in = listFile(files.localtimeName);
  std::string written;
  if (std::getline(in, written)) {
    while (!written.empty() && (written.back() == ' ' || written.back() == '\r')) {
      written.pop_back();
    }
    if (!written.empty() && zoneHasContent(written, content, files)) return written;
  }
  for (const std::string& zone : listedZoneNames(files).zones) {
    if (zoneHasContent(zone, content, files)) return zone;
  }
  return std::nullopt;
}

// The identifier of the zone that the C library reads from the rule text `rule`.
std::string ruleId(const std::string& rule) {
  if (!posixRuleOffsets(rule, std::nullopt)) return "UTC";
  const std::optional<std::int64_t> offset = fixedPosixOffset(rule);
  // Etc/GMT+h is h hours west of Greenwich, as in POSIX; the names run from -14 to +12.
  if (!offset || *offset % 3600 != 0 || *offset > 14 * 3600 || *offset < -12 * 3600) return rule;
  const std::int64_t hoursWest = -*offset / 3600;
  if (hoursWest == 0) return "UTC";
  return "Etc/GMT" + std::string(hoursWest > 0 ? "+" : "") + std::to_string(hoursWest);
}

bool isLocaltime(const fs::path& path, const ZoneFiles& files) {
  std::error_code error;
  return fs::absolute(path, error).lexically_normal() ==
             fs::absolute(files.localtime, error).lexically_normal() ||
         fs::equivalent(path, files.localtime, error);
}

// The identifier for the zone file at `path`: its name, else (for the system's own copy) the
// zone with its content, else the rule that ends it, else UTC. nullopt when the C library
// cannot use the file (see readZoneFile), so that the caller falls back as it does.
std::optional<std::string> zoneFileId(const fs::path& path, const ZoneFiles& files) {
  const std::optional<ZoneFile> file = readZoneFile(path);
  if (!file) return std::nullopt;
  if (auto name = zoneFileName(path, files)) return name;
  if (isLocaltime(path, files)) {
    if (auto name = copiedZoneName(file->bytes, files)) return name;
  }
  if (file->rule) return ruleId(*file->rule);
  return "UTC";
}

// The zone names listed in a zone1970.tab or zone.tab file: the third column.
void readZoneTable(const fs::path& table, std::vector<std::string>& zones) {
  std::istringstream in = listFile(table);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    std::string codes, coordinates, zone;
    if (fields >> codes >> coordinates >> zone) zones.push_back(zone);
  }
}

}  // namespace

const ZoneFiles& systemZoneFiles() {
  // macOS keeps its zone files in /var/db/timezone/zoneinfo (updated with the system) and
  // /usr/share/zoneinfo.default; /usr/share/zoneinfo links to one of them.
  static const ZoneFiles files{
      "/etc/localtime",
      "/etc/timezone",
      {"/usr/share/zoneinfo", "/usr/share/zoneinfo.default", "/var/db/timezone/zoneinfo"}};
  return files;
}

bool hasZoneFiles(const ZoneFiles& files) { return firstZoneinfoDir(files).has_value(); }

std::optional<fs::path> zoneinfoFile(const std::string& name, const ZoneFiles& files) {
  const fs::path relative(name);
  if (name.empty() || relative.is_absolute()) return std::nullopt;
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
  }
  const std::optional<fs::path> dir = firstZoneinfoDir(files);
  if (!dir) return std::nullopt;
  return *dir / relative;
}

ZoneNames listedZoneNames(const ZoneFiles& files) {
  ZoneNames names;
  if (const auto zi = zoneinfoFile("tzdata.zi", files)) {
    std::istringstream in = listFile(*zi);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind, first, second;
      fields >> kind >> first >> second;
      if (kind == "Z" && !first.empty()) names.zones.push_back(first);
      if (kind == "L" && !second.empty()) names.links.push_back(second);
    }
  }
  if (names.zones.empty()) {
    for (const char* table : {"zone1970.tab", "zone.tab"}) {
      if (const auto file = zoneinfoFile(table, files)) readZoneTable(*file, names.zones);
      if (!names.zones.empty()) break;
    }
  }
  return names;
}

std::string timezoneIdFor(const std::optional<std::string>& tz, const ZoneFiles& files) {
  if (!tz) return zoneFileId(files.localtime, files).value_or("UTC");
  // A leading ":" asks for a zone file; the C library reads the rest in the same way.
  const std::string text = tz->rfind(':', 0) == 0 ? tz->substr(1) : *tz;
  if (text.empty()) return "UTC";
  // No rule starts with "/": a file that cannot be used leaves UTC.
  if (text.front() == '/') return zoneFileId(text, files).value_or("UTC");
  if (!hasZoneFiles(files)) {
    if (const std::string name = withoutSubtree(text); icuKnowsZone(name)) return name;
  }
  // The C library opens any other text under the zoneinfo directory as it is written, ".."
  // parts too (it refuses them in setuid programs only), and reads the text as a rule where
  // that gives no usable zone file.
  if (const std::optional<fs::path> dir = firstZoneinfoDir(files)) {
    if (auto id = zoneFileId(*dir / text, files)) return *id;
  }
  return ruleId(text);
}

std::string currentTimezoneId() {
  return timezoneIdFor(environmentValue(kZoneVariable), systemZoneFiles());
}

}  // namespace vantorel
