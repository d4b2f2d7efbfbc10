// Zone files (TZif) made to measure, for the cases that the tz database has none of.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantorel::test {

// A zone file of one local time type, `offset` seconds east and abbreviated "ZZZ", that
// each of `transitions` transitions, an hour apart from 1970 on, leads to. Its fields can be
// set out of range: `transitionType` for every transition, `isDst`, and `abbreviation` (an
// index into the 4 characters "ZZZ\0"). From version '2' on, the 32-bit data is followed
// by a second header, the same data with 64-bit times, and then `footer` (zic writes
// "\nRULE\n").
struct ZoneFileSpec {
  char version = '2';
  std::int32_t offset = 9 * 3600;
  std::uint32_t transitions = 1;
  unsigned char transitionType = 0;
  unsigned char isDst = 0;
  unsigned char abbreviation = 0;
  std::string footer = "\nJST-9\n";
};

std::string makeZoneFile(const ZoneFileSpec& spec);

// "../" for each folder from the root down to `dir` as the system resolves it (through its
// links): a path relative to `dir` that starts with it starts at the root.
std::string upToRoot(const std::filesystem::path& dir);

}  // namespace vantorel::test
