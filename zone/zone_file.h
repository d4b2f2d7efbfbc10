// Zone files (TZif) read as the GNU C library reads them, within a bound of our own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vantorel {

// The most of a zone file that is read. The C library sets no bound: it sizes its buffer
// from the header's counts and takes whatever follows the data as the rule. The largest file
// of the tz database is under 4 KiB (right/Europe/London), and the tz reference code's reader
// takes at most 2000 transitions and 256 types, a file of about 33 KiB; 256 KiB is far beyond
// both, and keeps a TZ that names some large file from being read whole. A larger file is
// read as far as the bound: its zone, when it lies within the bound, is what the C library
// sees too.
inline constexpr std::size_t kMaxZoneFileBytes = 256 * 1024;

struct ZoneFile {
  // The file's bytes; of a larger file, its first kMaxZoneFileBytes + 1, so that it equals
  // no zone file.
  std::string bytes;
  // The POSIX rule that follows the data from version 2 on, as the C library reads it: the
  // text after the newline that ends the data, up to the file's last byte, the next newline
  // or a NUL. nullopt for none, or an empty one.
  std::optional<std::string> rule;
};

// The zone file at `path`, when the GNU C library would use it: "TZif", from version 2 on a
// second header and 64-bit data that the file holds in full with a rule line after it, no
// more indicators than types, and every transition's type and every type's abbreviation and
// DST flag within range. nullopt where the C library falls back to UTC instead: no regular
// file (a FIFO is not waited for), a failed read (EIO, /proc/self/mem), a file that is not a
// zone file, or a zone larger than kMaxZoneFileBytes (where the C library would read on).
std::optional<ZoneFile> readZoneFile(const std::filesystem::path& path);

}  // namespace vantorel
