// Column tables of stored records.
#include "tools/ingest_server/summary.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "base/json.h"
#include "base/text.h"

namespace vantorel::devserver {
namespace {

using nlohmann::json;

struct Column {
  const char* heading;
  const char* key;
};

// Doubles with at most two decimals and no trailing zeros; integers and texts as they are.
std::string cellText(const json& value) {
  if (value.is_null()) return "-";
  // Texts come from whoever uploaded them: they must not drive the terminal.
  if (value.is_string()) return replaceControlCharacters(value.get<std::string>());
  if (value.is_number_float()) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(2);
    text << value.get<double>();
    std::string s = text.str();
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  return dumpCompact(value);
}

std::string table(const char* title, const std::vector<json>& records,
                  const std::vector<Column>& columns) {
  std::ostringstream out;
  out << title << " (" << records.size() << ")\n";
  if (records.empty()) {
    out << "  (none)\n";
    return out.str();
  }
  std::vector<std::vector<std::string>> cells;
  std::vector<std::size_t> widths;
  for (const Column& column : columns) widths.push_back(std::string(column.heading).size());
  for (const json& record : records) {
    std::vector<std::string> line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto it = record.find(columns[i].key);
      line.push_back(it == record.end() ? "?" : cellText(*it));
      widths[i] = std::max(widths[i], line.back().size());
    }
    cells.push_back(std::move(line));
  }
  auto row = [&](auto textOf) {
    std::string line = " ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string text = textOf(i);
      line += " " + text + std::string(widths[i] - text.size(), ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << "\n";
  };
  row([&](std::size_t i) { return std::string(columns[i].heading); });
  for (const auto& line : cells) row([&](std::size_t i) { return line[i]; });
  return out.str();
}

}  // namespace

std::string summaryText(const StoredRecords& records) {
  return table("Daily records", records.daily,
               {{"day", "day"},
                {"recovery", "recovery"},
                {"sleep", "sleepTotalMin"},
                {"eff", "sleepEfficiency"},
                {"hrv", "hrv"},
                {"rhr", "rhr"},
                {"strain", "strain"},
                {"spo2", "spo2"},
                {"resp", "respRate"},
                {"skin", "skinTemp"},
                {"steps", "steps"},
                {"kcal", "activeKcal"}}) +
         "\n" +
         table("Sleep sessions", records.sleep,
               {{"night", "night"},
                {"start", "start"},
                {"end", "end"},
                {"total", "totalMin"},
                {"deep", "deepMin"},
                {"rem", "remMin"},
                {"light", "lightMin"},
                {"awake", "awakeMin"},
                {"eff", "efficiency"},
                {"rhr", "rhr"},
                {"hrv", "hrv"}}) +
         "\n" +
         table("Workouts", records.workouts,
               {{"start", "start"},
                {"end", "end"},
                {"sport", "sport"},
                {"strain", "strain"},
                {"avgHr", "avgHr"},
                {"maxHr", "maxHr"},
                {"kcal", "kcal"},
                {"distanceM", "distanceM"}});
}

}  // namespace vantorel::devserver
