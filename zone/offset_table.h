// A zone as a table of its UTC offsets: for zones that no zone file describes (a POSIX rule
// given in TZ, ICU's zones on a system without zone files).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vantorel {

// The offset that holds from one instant on.
struct OffsetChange {
  std::int64_t at = 0;      // seconds since 1970
  std::int64_t offset = 0;  // seconds east of Greenwich
  bool operator==(const OffsetChange&) const = default;
};

struct OffsetTable {
  std::int64_t initialOffset = 0;     // before the first change
  std::vector<OffsetChange> changes;  // ascending `at`, each a different offset than before
};

// The offset in effect at the instant `t`.
std::int64_t offsetAt(const OffsetTable& table, std::int64_t t);

// The first instant whose local time lies in the local day that begins at `localMidnight`
// (the day's 00:00 counted as if it were UTC): that midnight itself, or the change that
// skips over it; nullopt when the whole day is skipped.
std::optional<std::int64_t> firstInstantOfDay(const OffsetTable& table, std::int64_t localMidnight);

}  // namespace vantorel
