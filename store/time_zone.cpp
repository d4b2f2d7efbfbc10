// Naming the system's time zone from TZ, zone file paths and symbolic links, and back.
#include "store/time_zone.h"

#include <unicode/timezone.h>

#include <fstream>
#include <iterator>
#include <string_view>

#include "config/environment.h"
#include "store/posix_zone.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Links followed from a zone file path before giving up on a loop.
constexpr int kMaxLinks = 32;
// Zone files are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxZoneFileBytes = 1 << 20;

bool icuKnows(const std::string& id) {
  UErrorCode status = U_ZERO_ERROR;
  UBool systemId = false;
  icu::UnicodeString canonical;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, systemId, status);
  return U_SUCCESS(status) && systemId;
}

// `name` without a leading "posix/" or "right/": the same zones, without and with leap seconds.
std::string withoutSubtree(const std::string& name) {
  for (const std::string_view prefix : {"posix/", "right/"}) {
    if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
  }
  return name;
}

// The content of a regular file that starts like a zone file (TZif); nullopt otherwise.
std::optional<std::string> readZoneFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kMaxZoneFileBytes) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return std::nullopt;
  if (data.rfind("TZif", 0) != 0) return std::nullopt;
  return data;
}

// The POSIX rule that ends a zone file of version 2 or later, between its last two newlines.
std::optional<std::string> zoneFileRule(const fs::path& path) {
  const std::optional<std::string> data = readZoneFile(path);
  if (!data || data->size() < 6 || (*data)[4] < '2' || data->back() != '\n') return std::nullopt;
  const std::size_t open = data->rfind('\n', data->size() - 2);
  if (open == std::string::npos) return std::nullopt;
  return data->substr(open + 1, data->size() - open - 2);
}

// The name of `path` (absolute and normal) relative to a zoneinfo directory, when that name
// is a zone: one ICU knows, or a zone file of its own that this ICU does not know yet (not
// a link, and not the files that stand for another zone).
std::optional<std::string> nameInZoneinfo(const fs::path& path, const ZoneFiles& files) {
  std::error_code error;
  for (const fs::path& dir : files.zoneinfoDirs) {
    // The directory as given, and its real path: macOS links both of its names elsewhere.
    for (const fs::path& root : {dir, fs::weakly_canonical(dir, error)}) {
      const fs::path relative = path.lexically_relative(root);
      if (relative.empty() || relative == "." || *relative.begin() == "..") continue;
      const std::string name = withoutSubtree(relative.generic_string());
      if (icuKnows(name)) return name;
      if (name != "localtime" && name != "posixrules" && !fs::is_symlink(path, error) &&
          readZoneFile(path)) {
        return name;
      }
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
    path = fs::absolute(path, error).lexically_normal();
    if (error) return std::nullopt;
    if (auto name = nameInZoneinfo(path, files)) return name;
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

// Where the C library looks for the relative zone name `name`: in the first zoneinfo
// directory that exists.
std::optional<fs::path> zoneinfoFile(const std::string& name, const ZoneFiles& files) {
  std::error_code error;
  for (const fs::path& dir : files.zoneinfoDirs) {
    if (fs::is_directory(dir, error)) return dir / name;
  }
  return std::nullopt;
}

// The identifier of the zone that the C library reads from the rule text `rule`.
std::string ruleId(const std::string& rule) {
  if (!createPosixZone(rule, rule)) return "UTC";
  const std::optional<std::int64_t> offset = fixedPosixOffset(rule);
  // Etc/GMT+h is h hours west of Greenwich, as in POSIX; the names run from -14 to +12.
  if (!offset || *offset % 3600 != 0 || *offset > 14 * 3600 || *offset < -12 * 3600) return rule;
  const std::int64_t hoursWest = -*offset / 3600;
  if (hoursWest == 0) return "UTC";
  return "Etc/GMT" + std::string(hoursWest > 0 ? "+" : "") + std::to_string(hoursWest);
}

// The identifier for the zone file at `path`: its name, else the rule that ends it, else UTC,
// which the C library falls back to for a file it cannot read.
std::string zoneFileId(const fs::path& path, const ZoneFiles& files) {
  if (auto name = zoneFileName(path, files)) return *name;
  if (auto rule = zoneFileRule(path)) return ruleId(*rule);
  return "UTC";
}

}  // namespace

const ZoneFiles& systemZoneFiles() {
  // macOS keeps its zone files in /var/db/timezone/zoneinfo, and /usr/share/zoneinfo links there.
  static const ZoneFiles files{"/etc/localtime",
                               {"/usr/share/zoneinfo", "/var/db/timezone/zoneinfo"}};
  return files;
}

std::string timezoneIdFor(const std::optional<std::string>& tz, const ZoneFiles& files) {
  if (!tz) return zoneFileId(files.localtime, files);
  // A leading ":" asks for a zone file; the C library reads the rest in the same way.
  const std::string text = tz->rfind(':', 0) == 0 ? tz->substr(1) : *tz;
  if (text.empty()) return "UTC";
  if (text.front() == '/') return zoneFileId(text, files);
  if (const std::string name = withoutSubtree(text); icuKnows(name)) return name;
  std::error_code error;
  const std::optional<fs::path> file = zoneinfoFile(text, files);
  if (file && fs::exists(*file, error)) return zoneFileId(*file, files);
  return ruleId(text);
}

std::string currentTimezoneId() {
  const std::optional<std::string> tz = environmentValue("TZ");
  const ZoneFiles& files = systemZoneFiles();
  if (!tz) {
    if (auto name = zoneFileName(files.localtime, files)) return *name;
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    host->getID(id);
    std::string name;
    id.toUTF8String(name);
    if (icuKnows(name)) return name;
  }
  return timezoneIdFor(tz, files);
}

std::unique_ptr<icu::TimeZone> createZone(const std::string& id, const ZoneFiles& files) {
  const icu::UnicodeString unicodeId = icu::UnicodeString::fromUTF8(id);
  if (icuKnows(id)) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(unicodeId));
  if (auto zone = createPosixZone(id, id)) return zone;
  if (!id.empty() && id.front() != '/') {
    if (const auto file = zoneinfoFile(id, files)) {
      if (const auto rule = zoneFileRule(*file)) {
        if (auto zone = createPosixZone(*rule, id)) return zone;
      }
    }
  }
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(unicodeId));
}

}  // namespace vantorel
