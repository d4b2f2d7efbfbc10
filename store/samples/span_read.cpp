// Schema checks that tell whether the one-pass read of a sample table is exact, and the
// spans and the row function of that read.
#include "store/samples/span_read.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "store/rows.h"

namespace vantorel {
namespace {

// Every int64 of smaller magnitude converts to a double exactly.
constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool cellIs(const Row& row, const char* key, const std::string& expected) {
  auto it = row.find(key);
  return it != row.end() && it->second.is_string() &&
         upper(it->second.get<std::string>()) == upper(expected);
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// SQLite's rule for a declared type: "INT" anywhere gives integer affinity; otherwise
// "CHAR", "CLOB" or "TEXT" gives text affinity.
bool hasTextAffinity(const std::string& declaredType) {
  const std::string type = upper(declaredType);
  if (contains(type, "INT")) return false;
  return contains(type, "CHAR") || contains(type, "CLOB") || contains(type, "TEXT");
}

bool isStoredTable(sqlite3* db, const std::string& table) {
  const std::vector<Row> schema =
      rows(db, "SELECT type, sql FROM sqlite_master WHERE name = '" + table + "' COLLATE NOCASE;");
  if (schema.size() != 1 || !cellIs(schema[0], "type", "table")) return false;
  auto sql = schema[0].find("sql");
  return sql != schema[0].end() && sql->second.is_string() &&
         !upper(sql->second.get<std::string>()).starts_with("CREATE VIRTUAL");
}

// One index as the pragmas describe it.
struct IndexShape {
  bool partial = false;
  bool involvesTs = false;  // ts or an expression among its columns
  std::vector<Row> keyColumns;
};

std::map<std::string, IndexShape> indexShapes(sqlite3* db, const std::string& table) {
  const std::vector<Row> columns =
      rows(db,
           "SELECT il.name AS idx, il.partial AS partial, ix.cid AS cid, ix.name AS col,"
           " ix.\"desc\" AS descending, ix.coll AS coll, ix.\"key\" AS isKey"
           " FROM pragma_index_list('" +
               table +
               "') AS il, pragma_index_xinfo(il.name) AS ix"
               " ORDER BY il.name, ix.seqno;");
  std::map<std::string, IndexShape> shapes;
  for (const Row& column : columns) {
    const Cell& name = column.at("idx");
    IndexShape& shape = shapes[name.is_string() ? name.get<std::string>() : ""];
    shape.partial = shape.partial || num(column, "partial") != 0.0;
    shape.involvesTs =
        shape.involvesTs || cellIs(column, "col", "ts") || num(column, "cid") == -2.0;
    if (num(column, "isKey") == 1.0) shape.keyColumns.push_back(column);
  }
  return shapes;
}

bool isPlainTsIndex(const IndexShape& shape) {
  if (shape.partial || shape.keyColumns.size() != 1) return false;
  const Row& key = shape.keyColumns.front();
  return cellIs(key, "col", "ts") && num(key, "descending") == 0.0 && cellIs(key, "coll", "BINARY");
}

}  // namespace

std::vector<std::int64_t> contiguousBounds(const std::vector<WindowDay>& days) {
  std::vector<std::int64_t> bounds;
  for (const WindowDay& day : days) {
    if (!bounds.empty() && bounds.back() != day.start) return {};
    if (day.start >= day.end || day.start <= -kExactInDouble || day.end >= kExactInDouble) {
      return {};
    }
    if (bounds.empty()) bounds.push_back(day.start);
    bounds.push_back(day.end);
  }
  return bounds;
}

bool tsIsNumericColumn(sqlite3* db, const char* table) {
  if (!isStoredTable(db, table)) return false;
  const std::vector<Row> columns =
      rows(db, std::string("SELECT name, type FROM pragma_table_xinfo('") + table + "');");
  auto ts = std::find_if(columns.begin(), columns.end(),
                         [](const Row& column) { return cellIs(column, "name", "ts"); });
  if (ts == columns.end()) return false;
  auto type = ts->find("type");
  return type != ts->end() && type->second.is_string() &&
         !hasTextAffinity(type->second.get<std::string>());
}

bool tsIndexesKeepScanOrder(sqlite3* db, const char* table) {
  for (const auto& [name, shape] : indexShapes(db, table)) {
    if (shape.involvesTs && !isPlainTsIndex(shape)) return false;
  }
  return true;
}

bool perDayStatementReads(sqlite3* db, const std::string& sql,
                          std::initializer_list<const char*> columns) {
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  const StatementHandle statement(raw);
  if (prepared != SQLITE_OK || !statement) return false;
  if (sqlite3_column_count(statement.get()) != static_cast<int>(columns.size())) return false;
  int i = 0;
  for (const char* column : columns) {
    const char* name = sqlite3_column_name(statement.get(), i++);
    if (name == nullptr || std::strcmp(name, column) != 0) return false;
  }
  return true;
}

bool hasPlainTsIndex(sqlite3* db, const char* table) {
  const std::map<std::string, IndexShape> shapes = indexShapes(db, table);
  return std::any_of(shapes.begin(), shapes.end(),
                     [](const auto& entry) { return isPlainTsIndex(entry.second); });
}

namespace {

// The name under which the row visitor is registered on the connection while a read runs.
constexpr const char* kRowFunction = "vantorel_span_row";

constexpr int kRowFunctionFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;

void noResult(sqlite3_context* context) { sqlite3_result_null(context); }

// Registers the visitor of one read as an SQL function of the connection, and removes it.
class RowFunction {
 public:
  RowFunction(sqlite3* db, void* read, void (*step)(sqlite3_context*, int, sqlite3_value**))
      : db_(db),
        registered_(sqlite3_create_function_v2(db, kRowFunction, 2, kRowFunctionFlags, read,
                                               nullptr, step, noResult, nullptr) == SQLITE_OK) {}
  ~RowFunction() {
    sqlite3_create_function_v2(db_, kRowFunction, 2, kRowFunctionFlags, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
  }
  RowFunction(const RowFunction&) = delete;
  RowFunction& operator=(const RowFunction&) = delete;
  bool registered() const { return registered_; }

 private:
  sqlite3* db_;
  bool registered_;
};

// The state of one read, reached from the SQL function that SQLite calls for each row.
struct SpanRead {
  DaySpan& span;
  RowVisitor visit;
  bool exact = true;
};

// Hands the row's day, its ts as a double and its value cell to the visitor. A ts that is
// not a number, or one outside the span, would mean the range compared otherwise than
// numerically: the read stops and counts as not exact.
void visitRow(sqlite3_context* context, int, sqlite3_value** cells) {
  auto& read = *static_cast<SpanRead*>(sqlite3_user_data(context));
  std::size_t day = kNoDay;
  double ts = 0.0;
  switch (sqlite3_value_type(cells[0])) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 whole = sqlite3_value_int64(cells[0]);
      day = read.span.locate(static_cast<std::int64_t>(whole));
      ts = static_cast<double>(whole);  // exact inside the span
      break;
    }
    case SQLITE_FLOAT:
      ts = sqlite3_value_double(cells[0]);
      day = read.span.locate(ts);
      break;
    default:
      break;
  }
  try {
    if (day != kNoDay) {
      read.visit(day, ts, cells[1]);
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  read.exact = false;
  sqlite3_result_error(context, "not exact", -1);  // ends the statement
}

// One span's read (see readSpans).
bool readSpan(sqlite3* db, const char* table, const char* column, DaySpan& span, RowVisitor visit) {
  const std::string from = std::string(" FROM ") + table +
                           " WHERE ts >= " + std::to_string(span.begin()) + " AND ts < " +
                           std::to_string(span.end()) + ";";
  SpanRead read{span, visit};
  const RowFunction function(db, &read, visitRow);
  if (!function.registered()) return false;
  const std::string sql = std::string("SELECT ") + kRowFunction + "(ts, " + column + ")" + from;
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  StatementHandle statement(raw);
  if (prepared != SQLITE_OK || !statement) return false;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE && read.exact;
}

}  // namespace

bool readSpans(sqlite3* db, const char* table, const char* column, std::vector<DaySpan>& spans,
               RowVisitor visit) {
  for (DaySpan& span : spans) {
    if (!span.usable() || !readSpan(db, table, column, span, visit)) return false;
  }
  return true;
}

bool noneNeeded(const std::vector<bool>& needed) {
  return std::find(needed.begin(), needed.end(), true) == needed.end();
}

const WindowDay& firstNeeded(const std::vector<WindowDay>& window,
                             const std::vector<bool>& needed) {
  return window[static_cast<std::size_t>(std::find(needed.begin(), needed.end(), true) -
                                         needed.begin())];
}

std::vector<DaySpan> spansToRead(const std::vector<WindowDay>& window,
                                 const std::vector<bool>& needed, bool perRun) {
  std::vector<DaySpan> spans;
  std::size_t i = 0;
  while (true) {
    const auto first = static_cast<std::size_t>(
        std::find(needed.begin() + static_cast<std::ptrdiff_t>(i), needed.end(), true) -
        needed.begin());
    if (first == needed.size()) break;
    auto last = static_cast<std::size_t>(
        std::find(needed.begin() + static_cast<std::ptrdiff_t>(first), needed.end(), false) -
        needed.begin());
    if (!perRun) {
      last = static_cast<std::size_t>(std::find(needed.rbegin(), needed.rend(), true).base() -
                                      needed.begin());
    }
    spans.emplace_back(window, first, last);
    i = last;
  }
  return spans;
}

}  // namespace vantorel
