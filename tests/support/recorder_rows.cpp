// Writing cells of every storage class into recorder-shaped tables.
#include "tests/support/recorder_rows.h"

#include <limits>
#include <memory>

namespace vantorel::test {
namespace {

struct Finalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

int bind(sqlite3_stmt* statement, int index, const AnyCell& cell) {
  switch (cell.type) {
    case AnyCell::Type::kNull:
      return sqlite3_bind_null(statement, index);
    case AnyCell::Type::kInteger:
      return sqlite3_bind_int64(statement, index, cell.integer);
    case AnyCell::Type::kReal:
      return sqlite3_bind_double(statement, index, cell.real);
    case AnyCell::Type::kText:
      return sqlite3_bind_text64(statement, index, cell.bytes.data(), cell.bytes.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    case AnyCell::Type::kBlob:
      return sqlite3_bind_blob64(statement, index, cell.bytes.data(), cell.bytes.size(),
                                 SQLITE_TRANSIENT);
  }
  return SQLITE_MISUSE;
}

}  // namespace

const std::vector<RecorderTable>& recorderTables() {
  static const std::vector<RecorderTable> tables = {
      {"dailyMetric",
       {"deviceId", "day", "totalSleepMin", "efficiency", "deepMin", "remMin", "lightMin",
        "restingHr", "avgHrv", "recovery", "strain", "spo2Pct", "skinTempDevC", "respRateBpm",
        "steps", "activeKcalEst"}},
      {"hrSample", {"ts", "bpm"}},
      {"rrInterval", {"ts", "rrMs"}},
      {"sleepSession", {"startTs", "endTs", "efficiency", "restingHr", "avgHrv", "stagesJSON"}},
      {"workout",
       {"startTs", "endTs", "sport", "energyKcal", "avgHr", "maxHr", "strain", "distanceM"}},
  };
  return tables;
}

bool createRecorderTables(sqlite3* db) {
  for (const auto& table : recorderTables()) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + table.name + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      sql += (i ? ", " : "") + table.columns[i];
    }
    sql += ");";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  }
  return true;
}

bool insertRow(sqlite3* db, const RecorderTable& table, const std::vector<AnyCell>& cells) {
  std::string names, marks;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    names += (i ? ", " : "") + table.columns[i];
    marks += i ? ", ?" : "?";
  }
  const std::string sql = "INSERT INTO " + table.name + " (" + names + ") VALUES (" + marks + ");";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return false;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement(raw);
  for (std::size_t i = 0; i < table.columns.size() && i < cells.size(); ++i) {
    if (bind(statement.get(), static_cast<int>(i + 1), cells[i]) != SQLITE_OK) return false;
  }
  return sqlite3_step(statement.get()) == SQLITE_DONE;
}

std::vector<AnyCell> hostileCells() {
  using limits = std::numeric_limits<double>;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  return {
      AnyCell::null(),
      AnyCell::of(std::int64_t{0}),
      AnyCell::of(std::int64_t{-1}),
      AnyCell::of(std::numeric_limits<std::int64_t>::max()),
      AnyCell::of(std::numeric_limits<std::int64_t>::min()),
      AnyCell::of(limits::infinity()),
      AnyCell::of(-limits::infinity()),
      AnyCell::of(limits::quiet_NaN()),  // SQLite stores NaN as NULL
      AnyCell::of(limits::max()),
      AnyCell::of(-limits::max()),
      AnyCell::of(limits::denorm_min()),
      AnyCell::of(-0.0),
      AnyCell::of(9223372036854775808.0),   // 2^63, one past int64
      AnyCell::of(-9223372036854775809.0),  // rounds to -2^63
      AnyCell::of(1e19),
      AnyCell::of(2.5),
      AnyCell::of(-2.5),
      AnyCell::text(""),
      AnyCell::text("72"),
      AnyCell::text("1e999"),
      AnyCell::text(std::string("ab\0cd", 5)),
      AnyCell::text("\xFF\xFE\xC3("),
      AnyCell::text("\x1B]0;title\x07"),
      AnyCell::text(std::string(5000, 'x')),
      AnyCell::text(R"({"deep":1e999,"light":-1e308,"rem":"9","awake":null})"),
      AnyCell::text(R"({"deep":9.3e18,"light":9.3e18,"rem":9.3e18,"awake":-9.3e18})"),
      AnyCell::text(R"({"deep":true,"light":[60],"rem":{"m":1},"awake":18446744073709551615})"),
      AnyCell::text(R"({"deep":30,"light":200,"rem":90,"awake":10,"deep":-500})"),
      AnyCell::text("[1,2,3]"),
      AnyCell::text(deep),
      AnyCell::text(R"({"deep":)" + deep + "}"),
      AnyCell::blob(std::string("\x00\x01\xFF", 3)),
      AnyCell::blob(R"({"deep":60,"light":200,"rem":90,"awake":10})"),
  };
}

}  // namespace vantorel::test
