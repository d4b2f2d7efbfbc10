// Hostile values in every column of every recorder table: the document keeps its shape.
#include <gtest/gtest.h>

#include "store/local_store.h"
#include "tests/support/document_invariants.h"
#include "tests/support/recorder_rows.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using test::AnyCell;

constexpr double kNow = 1797768000.0;  // 2026-12-20T12:00:00Z
constexpr std::int64_t kDay = 86400;

// One plausible row per table, so that each builder gets as far as the hostile cell.
std::vector<std::vector<AnyCell>> baselineRows() {
  const auto now = static_cast<std::int64_t>(kNow);
  const std::string today = DayCalendar(zoneNamed("Europe/Berlin")).dayText(kNow - kDay);
  auto n = [](std::int64_t v) { return AnyCell::of(v); };
  return {
      {AnyCell::text("my-kordo"), AnyCell::text(today), n(420), n(91), n(80), n(90), n(250), n(52),
       n(61), n(66), AnyCell::of(12.5), n(97), AnyCell::of(0.4), AnyCell::of(15.2), n(8000),
       n(400)},
      {n(now - kDay), n(55)},
      {n(now - kDay), n(820)},
      {n(now - 2 * kDay), n(now - 2 * kDay + 8 * 3600), n(92), n(50), n(60),
       AnyCell::text(R"({"deep":80,"light":250,"rem":90,"awake":20})")},
      {n(now - 3 * kDay), n(now - 3 * kDay + 3600), AnyCell::text("Run"), n(400), n(140), n(180),
       AnyCell::of(12.5), n(5000)},
  };
}

TEST(HostileValues, EveryCellInEveryColumnKeepsTheDocumentWhole) {
  test::TempDir dir;
  const auto& tables = test::recorderTables();
  const auto baseline = baselineRows();
  const auto cells = test::hostileCells();
  int runs = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (std::size_t column = 0; column < tables[t].columns.size(); ++column) {
      for (std::size_t c = 0; c < cells.size(); ++c) {
        const auto file = dir / ("db-" + std::to_string(runs++) + ".sqlite");
        {
          test::SqliteFixture db(file, /*withSchema=*/false);
          // Nothing here needs to survive a crash, and syncing 1,000 files is slow.
          db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;");
          db.exec(test::kRecorderSchema);
          for (std::size_t other = 0; other < tables.size(); ++other) {
            auto row = baseline[other];
            if (other == t) row[column] = cells[c];
            ASSERT_TRUE(test::insertRow(db.db(), tables[other], row));
          }
          db.exec("COMMIT;");
        }
        const std::string where = tables[t].name + "." + tables[t].columns[column] +
                                  " = hostile cell " + std::to_string(c);
        nlohmann::json document;
        ASSERT_NO_THROW(
            document = LocalStore({file.string(), zoneNamed("Europe/Berlin"), [] { return kNow; }})
                           .payload())
            << where;
        EXPECT_EQ(test::documentViolation(document), "") << where;
        std::filesystem::remove(file);
      }
    }
  }
}

TEST(HostileValues, EveryColumnHostileAtOnce) {
  test::TempDir dir;
  const auto& tables = test::recorderTables();
  const auto cells = test::hostileCells();
  test::SqliteFixture db(dir / "all.sqlite");
  db.exec("BEGIN;");
  for (const auto& table : tables) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // Each row rotates through the table so that every column meets every value.
      std::vector<AnyCell> row;
      for (std::size_t column = 0; column < table.columns.size(); ++column) {
        row.push_back(cells[(c + column) % cells.size()]);
      }
      ASSERT_TRUE(test::insertRow(db.db(), table, row));
    }
  }
  db.exec("COMMIT;");
  const auto document =
      LocalStore({db.path().string(), zoneNamed("Europe/Berlin"), [] { return kNow; }}).payload();
  EXPECT_EQ(test::documentViolation(document), "");
}

}  // namespace
}  // namespace vantorel
