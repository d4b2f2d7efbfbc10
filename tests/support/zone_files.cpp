// Writing TZif headers and data from a ZoneFileSpec.
#include "tests/support/zone_files.h"

namespace vantorel::test {
namespace {

void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

// One header and its data, with transition times of `width` bytes.
void appendPart(std::string& out, const ZoneFileSpec& spec, int width) {
  out += "TZif";
  out.push_back(spec.version);
  out.append(15, '\0');
  // UT and standard indicators, leap seconds, transitions, types, abbreviation characters.
  for (const std::uint32_t count : {0u, 0u, 0u, spec.transitions, 1u, 4u}) {
    appendBigEndian(out, count, 4);
  }
  for (std::uint32_t i = 0; i < spec.transitions; ++i) appendBigEndian(out, i * 3600ull, width);
  out.append(spec.transitions, static_cast<char>(spec.transitionType));
  appendBigEndian(out, static_cast<std::uint32_t>(spec.offset), 4);
  out.push_back(static_cast<char>(spec.isDst));
  out.push_back(static_cast<char>(spec.abbreviation));
  out.append("ZZZ\0", 4);
}

}  // namespace

std::string makeZoneFile(const ZoneFileSpec& spec) {
  std::string out;
  appendPart(out, spec, 4);
  if (spec.version == '\0') return out;
  appendPart(out, spec, 8);
  return out + spec.footer;
}

std::string upToRoot(const std::filesystem::path& dir) {
  std::string up;
  for (const auto& part : std::filesystem::canonical(dir).relative_path()) {
    if (!part.empty()) up += "../";
  }
  return up;
}

}  // namespace vantorel::test
