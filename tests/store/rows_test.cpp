// Opening the recorder's database, the row reader, num, and the envelope.
#include "store/rows.h"

#include <gtest/gtest.h>

#include "base/sync_error.h"
#include "store/local_store.h"
#include "store/neighbour_files.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using test::SqliteFixture;
using test::TempDir;

std::string openMessage(const std::string& path) {
  try {
    openReadOnly(path);
  } catch (const SyncError& error) {
    return error.message();
  }
  return "(opened)";
}

LocalStoreOptions fixedStore(const std::string& dbPath) {
  return {dbPath, zoneNamed("Europe/Berlin"), [] { return 1709937665.0; }};
}

TEST(Rows, CellsKeepTheirKind) {
  TempDir dir;
  SqliteFixture fixture(dir / "db.sqlite", false);
  const DatabaseHandle db = openReadOnly(fixture.path());
  auto result = rows(db.get(),
                     "SELECT 7 AS i, 7.5 AS r, 'caf\xC3\xA9' AS t, NULL AS n, x'00ff' AS b, "
                     "'ab' || char(0) || 'cd' AS nul, CAST(x'61ff62' AS TEXT) AS bad, "
                     "1 AS dup, 2 AS dup, 9223372036854775807 AS big;");
  ASSERT_EQ(result.size(), 1u);
  const Row& row = result[0];
  EXPECT_TRUE(row.at("i").is_number_integer());
  EXPECT_EQ(row.at("i"), 7);
  EXPECT_TRUE(row.at("r").is_number_float());
  EXPECT_EQ(row.at("t"), "caf\xC3\xA9");
  EXPECT_TRUE(row.at("n").is_null());
  EXPECT_TRUE(row.at("b").is_null());
  EXPECT_EQ(row.at("nul"), "ab");
  EXPECT_EQ(row.at("bad"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(row.at("dup"), 2);
  EXPECT_EQ(row.at("big").get<std::int64_t>(), 9223372036854775807);
}

TEST(Rows, UnpreparableOrEmptyStatementsGiveNoRows) {
  TempDir dir;
  SqliteFixture fixture(dir / "db.sqlite", false);
  fixture.exec("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);");
  const DatabaseHandle db = openReadOnly(fixture.path());
  EXPECT_TRUE(rows(db.get(), "SELECT * FROM missing;").empty());
  EXPECT_TRUE(rows(db.get(), "SELEKT 1;").empty());
  EXPECT_TRUE(rows(db.get(), "  -- nothing here\n").empty());
  EXPECT_EQ(rows(db.get(), "SELECT a FROM t ORDER BY a DESC;").size(), 3u);
  EXPECT_EQ(rows(db.get(), "SELECT a FROM t ORDER BY a DESC;")[0].at("a"), 3);
}

TEST(Rows, NumReadsIntegersAndDoublesOnly) {
  const Row row = {{"i", 7}, {"r", 7.5}, {"t", "7"}, {"n", nullptr}};
  EXPECT_EQ(num(row, "i"), 7.0);
  EXPECT_EQ(num(row, "r"), 7.5);
  EXPECT_FALSE(num(row, "t"));
  EXPECT_FALSE(num(row, "n"));
  EXPECT_FALSE(num(row, "missing"));
}

TEST(Rows, OpeningFailuresNameThePath) {
  TempDir dir;
  EXPECT_EQ(openMessage(""), "No local health database found at .");
  EXPECT_EQ(openMessage("~/kordo.sqlite"), "No local health database found at ~/kordo.sqlite.");
  const std::string missing = (dir / "missing.sqlite").string();
  EXPECT_EQ(openMessage(missing), "No local health database found at " + missing + ".");
}

// The guard of the files beside a database (a FIFO -journal, another user's -wal) works only
// where SQLite lets its open call be replaced: SQLite's own unix VFS, which every supported
// system has. A build against one that does not would read unguarded.
TEST(Rows, TheNeighbourFilesGuardIsInPlace) { EXPECT_TRUE(guardNeighbourFiles()); }

TEST(LocalStore, DatabasePathComesVerbatimFromTheEnvironment) {
  ::setenv("VANTOREL_LOCAL_DB_PATH", " ~/x ", 1);
  EXPECT_EQ(LocalStoreOptions::current("/default/kordo.sqlite").dbPath, " ~/x ");
  ::setenv("VANTOREL_LOCAL_DB_PATH", "", 1);
  EXPECT_EQ(LocalStoreOptions::current("/default/kordo.sqlite").dbPath, "");
  ::unsetenv("VANTOREL_LOCAL_DB_PATH");
  EXPECT_EQ(LocalStoreOptions::current("/default/kordo.sqlite").dbPath, "/default/kordo.sqlite");
}

// A file that is not a database fails the run instead (tests/faults/database_faults_test.cpp).
TEST(LocalStore, PayloadHasExactlyFourKeysForEmptyAndUnrelatedDatabases) {
  TempDir dir;
  SqliteFixture empty(dir / "empty.sqlite");
  test::writeFile(dir / "zero-bytes.sqlite", "");
  SqliteFixture noTables(dir / "bare.sqlite", false);
  noTables.exec("CREATE TABLE unrelated(x);");
  for (const char* name : {"empty.sqlite", "zero-bytes.sqlite", "bare.sqlite"}) {
    const LocalStore store(fixedStore((dir / name).string()));
    const nlohmann::json document = store.payload();
    EXPECT_EQ(document, nlohmann::json({{"daily", nlohmann::json::array()},
                                        {"sleep", nlohmann::json::array()},
                                        {"workouts", nlohmann::json::array()},
                                        {"timezone", "Europe/Berlin"}}))
        << name;
  }
}

TEST(LocalStore, PayloadNeverWritesTheDatabase) {
  TempDir dir;
  SqliteFixture fixture(dir / "db.sqlite");
  fixture.exec("INSERT INTO workout VALUES (1, 2, 'Run', 1, 1, 1, 1, 1);");
  const std::string before = test::readFile(fixture.path());
  const LocalStore store(fixedStore(fixture.path().string()));
  store.payload();
  EXPECT_EQ(test::readFile(fixture.path()), before);
}

}  // namespace
}  // namespace vantorel
