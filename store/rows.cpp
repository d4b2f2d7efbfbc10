// Turning result rows into cells.
#include "store/rows.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/text.h"

namespace vantorel {
namespace {

Cell readCell(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      if (text == nullptr) return "";
      // Read up to the first NUL, as a C string would.
      return repairUtf8(std::string_view(text, std::strlen(text)));
    }
    default:  // BLOB and NULL
      return nullptr;
  }
}

}  // namespace

std::vector<Row> rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  if (prepared != SQLITE_OK) {
    sqlite3_finalize(raw);
    if (isReadFault(prepared)) throw DatabaseReadFault{prepared};
    return {};
  }
  StatementHandle statement(raw);
  std::vector<Row> result;
  if (!statement) return result;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    Row row;
    const int count = sqlite3_column_count(statement.get());
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(statement.get(), i);
      row[repairUtf8(name ? name : "")] = readCell(statement.get(), i);
    }
    result.push_back(std::move(row));
  }
  if (isReadFault(rc)) throw DatabaseReadFault{rc};
  return result;
}

std::optional<double> num(const Cell& cell) {
  if (cell.is_number_integer()) return static_cast<double>(cell.get<std::int64_t>());
  if (cell.is_number_float()) return cell.get<double>();
  return std::nullopt;
}

std::optional<double> num(const Row& row, const std::string& key) {
  auto it = row.find(key);
  if (it == row.end()) return std::nullopt;
  return num(it->second);
}

}  // namespace vantorel
