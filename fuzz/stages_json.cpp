// Fuzz target: the stagesJSON text of a sleep session that is otherwise well formed.
//
// Only the sleep section reads that column, so only it runs.
#include "fuzz/fuzz_support.h"
#include "store/sleep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel::fuzz;
  using vantorel::test::AnyCell;
  const auto start = static_cast<std::int64_t>(kPinnedNow) - 2 * 86400;
  const std::string stages(reinterpret_cast<const char*>(data), size);
  static const std::size_t table = tableIndex("sleepSession");
  const FuzzRow session{table,
                        {AnyCell::of(start), AnyCell::of(start + 8 * 3600), AnyCell::of(91.5),
                         AnyCell::of(std::int64_t{52}), AnyCell::of(61.4), AnyCell::text(stages)}};
  sqlite3* db = databaseWith({session});
  const nlohmann::json document = {
      {"daily", nlohmann::json::array()},
      {"sleep", vantorel::sleepRecords(db, pinnedWindow().front().start, pinnedCalendar())},
      {"workouts", nlohmann::json::array()},
      {"timezone", kPinnedZone}};
  checkDocument(db, document);
  return 0;
}
