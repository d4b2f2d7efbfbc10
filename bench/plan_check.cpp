// vantorel-plan-check: holds a helper's printed document to the per-day reference plan, and
// writes the SQL that the benchmark gives the sqlite3 command-line shell.
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "store/daily.h"
#include "store/database.h"
#include "tests/support/daily_reference.h"
#include "zone/day_calendar.h"

namespace {

constexpr const char* kUsage =
    "usage: vantorel-plan-check DB PAYLOAD LITERAL_SQL ONE_PASS_SQL VALUES_SQL\n"
    "\n"
    "Builds the daily array of DB with the per-day reference plan for the window of now in\n"
    "the system's time zone, as `vantorel-helper --print-payload` does, and compares it\n"
    "with the daily array of PAYLOAD (that command's output). Writes the statements the\n"
    "reference plan ran to LITERAL_SQL, one read of the window per sample table that only\n"
    "counts rows to ONE_PASS_SQL, and one that also reads every value to VALUES_SQL.\n"
    "Exit status 0 when the arrays are identical, 1 when they differ, 2 on a usage or\n"
    "file error.\n";

int traceStatement(unsigned, void* context, void* statement, void*) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  *static_cast<std::ostream*>(context) << (sql ? sql : "") << "\n";
  return 0;
}

std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string windowRange(const std::vector<vantorel::WindowDay>& window) {
  return " WHERE ts >= " + std::to_string(window.front().start) + " AND ts < " +
         std::to_string(window.back().end);
}

// One read of the window per sample table, counting rows. With an index on ts SQLite
// answers it from the index alone.
std::string countingReads(const std::vector<vantorel::WindowDay>& window) {
  const std::string range = windowRange(window);
  return "SELECT count(*) FROM (SELECT ts, bpm FROM hrSample" + range + ");\n" +
         "SELECT count(*) FROM (SELECT ts, rrMs FROM rrInterval" + range + ");\n";
}

// The same reads evaluating every ts and value, as the helper must.
std::string valueReads(const std::vector<vantorel::WindowDay>& window) {
  const std::string range = windowRange(window);
  return "SELECT count(*), total(ts), total(bpm) FROM hrSample" + range + ";\n" +
         "SELECT count(*), total(ts), total(rrMs) FROM rrInterval" + range + ";\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << kUsage;
    return 2;
  }
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::vector<vantorel::WindowDay> window =
      vantorel::DayCalendar(vantorel::currentZone()).window(now);
  const std::optional<nlohmann::json> payload = vantorel::parseJson(readAll(argv[2]));
  if (window.empty() || !payload || !payload->contains("daily")) {
    std::cerr << "vantorel-plan-check: no window, or no daily array in " << argv[2] << "\n";
    return 2;
  }
  std::ofstream literalSql(argv[3]);
  std::ofstream onePassSql(argv[4]);
  std::ofstream valuesSql(argv[5]);
  if (!literalSql || !onePassSql || !valuesSql) {
    std::cerr << "vantorel-plan-check: cannot write the SQL files\n";
    return 2;
  }
  nlohmann::json literal;
  try {
    const vantorel::DatabaseHandle db = vantorel::openReadOnly(argv[1]);
    sqlite3_trace_v2(db.get(), SQLITE_TRACE_STMT, traceStatement, &literalSql);
    literal = vantorel::dailyRecordsLiteral(db.get(), window);
  } catch (const std::exception& error) {
    std::cerr << "vantorel-plan-check: " << error.what() << "\n";
    return 2;
  }
  onePassSql << countingReads(window);
  valuesSql << valueReads(window);
  if (vantorel::dumpPretty(literal) != vantorel::dumpPretty((*payload)["daily"])) {
    std::cerr << "vantorel-plan-check: the daily arrays differ\n--- reference plan\n"
              << vantorel::dumpPretty(literal) << "\n--- helper\n"
              << vantorel::dumpPretty((*payload)["daily"]) << "\n";
    return 1;
  }
  std::cout << "identical: " << literal.size() << " daily records\n";
  return 0;
}
