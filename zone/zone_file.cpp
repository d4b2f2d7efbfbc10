// The checks of the C library's zone file reader, over bytes read with a bound.
#include "zone/zone_file.h"

#include <cstdint>
#include <string_view>

#include "base/file_read.h"

namespace vantorel {
namespace {

constexpr std::uint64_t kHeaderBytes = 44;

std::uint64_t bigEndian32(const std::string& bytes, std::uint64_t at) {
  std::uint64_t value = 0;
  for (std::uint64_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A header's counts, in the order the file gives them.
struct Counts {
  std::uint64_t utIndicators, stdIndicators, leaps, transitions, types, chars;
};

std::optional<Counts> readHeader(const std::string& bytes, std::uint64_t at) {
  if (bytes.size() < at + kHeaderBytes || bytes.compare(at, 4, "TZif") != 0) return std::nullopt;
  const Counts counts{bigEndian32(bytes, at + 20), bigEndian32(bytes, at + 24),
                      bigEndian32(bytes, at + 28), bigEndian32(bytes, at + 32),
                      bigEndian32(bytes, at + 36), bigEndian32(bytes, at + 40)};
  if (counts.stdIndicators > counts.types || counts.utIndicators > counts.types) {
    return std::nullopt;
  }
  return counts;
}

// The bytes of the data after a header whose transition times are `width` bytes long.
std::uint64_t dataBytes(const Counts& counts, std::uint64_t width) {
  return counts.transitions * (width + 1) + counts.types * 6 + counts.chars +
         counts.leaps * (width + 4) + counts.stdIndicators + counts.utIndicators;
}

// Whether each transition names a type, and each type has a DST flag of 0 or 1 and an
// abbreviation that starts within the characters (the C library allows one just past them).
bool indicesInRange(const std::string& bytes, std::uint64_t data, const Counts& counts,
                    std::uint64_t width) {
  const std::uint64_t typeOfTransition = data + counts.transitions * width;
  for (std::uint64_t i = 0; i < counts.transitions; ++i) {
    if (static_cast<unsigned char>(bytes[typeOfTransition + i]) >= counts.types) return false;
  }
  const std::uint64_t types = typeOfTransition + counts.transitions;
  for (std::uint64_t i = 0; i < counts.types; ++i) {
    const auto isDst = static_cast<unsigned char>(bytes[types + 6 * i + 4]);
    const auto abbreviation = static_cast<unsigned char>(bytes[types + 6 * i + 5]);
    if (isDst > 1 || abbreviation > counts.chars) return false;
  }
  return true;
}

}  // namespace

std::optional<ZoneFile> readZoneFile(const std::filesystem::path& path) {
  std::optional<std::string> bytes = readFileStart(path, kMaxZoneFileBytes + 1);
  if (!bytes) return std::nullopt;
  const bool whole = bytes->size() <= kMaxZoneFileBytes;
  std::optional<Counts> counts = readHeader(*bytes, 0);
  std::uint64_t data = kHeaderBytes, width = 4;
  // From version 2 on, the C library passes over the 32-bit data to the second header.
  if (counts && (*bytes)[4] != '\0') {
    const std::uint64_t second = data + dataBytes(*counts, 4);
    counts = readHeader(*bytes, second);
    data = second + kHeaderBytes;
    width = 8;
  }
  if (!counts || counts->types == 0) return std::nullopt;
  const std::uint64_t end = data + dataBytes(*counts, width);
  // The C library counts on at least a newline and one byte more after 64-bit data.
  if (end + (width == 8 ? 2 : 0) > bytes->size()) return std::nullopt;
  if (!indicesInRange(*bytes, data, *counts, width)) return std::nullopt;
  ZoneFile file{std::move(*bytes), std::nullopt};
  if (width == 8 && file.bytes[end] == '\n') {
    // It drops the file's last byte, the newline that zic ends the rule with.
    const std::uint64_t stop = whole ? file.bytes.size() - 1 : file.bytes.size();
    std::string_view rule(file.bytes.data() + end + 1, stop - end - 1);
    rule = rule.substr(0, rule.find_first_of(std::string_view("\n\0", 2)));
    if (!rule.empty()) file.rule = std::string(rule);
  }
  return file;
}

}  // namespace vantorel
