// Offsets and local-day starts read from a table of offset changes.
#include "zone/offset_table.h"

#include <algorithm>

namespace vantorel {
namespace {

constexpr std::int64_t kDay = 86400;

// The index of the first change after `t`.
std::size_t firstChangeAfter(const OffsetTable& table, std::int64_t t) {
  const auto after =
      std::upper_bound(table.changes.begin(), table.changes.end(), t,
                       [](std::int64_t at, const OffsetChange& change) { return at < change.at; });
  return static_cast<std::size_t>(after - table.changes.begin());
}

}  // namespace

std::int64_t offsetAt(const OffsetTable& table, std::int64_t t) {
  const std::size_t next = firstChangeAfter(table, t);
  return next == 0 ? table.initialOffset : table.changes[next - 1].offset;
}

std::optional<std::int64_t> firstInstantOfDay(const OffsetTable& table,
                                              std::int64_t localMidnight) {
  // Offsets stay within a day of UTC, so only the spans of constant offset from two days
  // before to two days after can hold the day's first instant; the first span in time
  // whose local times reach into the day holds it.
  std::size_t next = firstChangeAfter(table, localMidnight - 2 * kDay);
  std::int64_t from = localMidnight - 2 * kDay;
  std::int64_t offset = offsetAt(table, from);
  while (from <= localMidnight + 2 * kDay) {
    const bool last = next >= table.changes.size();
    const std::int64_t until = last ? localMidnight + 3 * kDay : table.changes[next].at;
    const std::int64_t first = std::max(from, localMidnight - offset);
    if (first < until && first + offset < localMidnight + kDay) return first;
    if (last) break;
    from = until;
    offset = table.changes[next++].offset;
  }
  return std::nullopt;
}

}  // namespace vantorel
