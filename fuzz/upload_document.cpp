// Fuzz target: the whole upload document over a database whose rows the input spells.
//
// The input is read as a stream of rows: a table number, then one cell per column, each a
// kind byte followed by its value. Kinds cover every storage class and, so that records get
// built at all, timestamps inside the reporting window, window day texts, known device ids
// and stage objects.
#include <fuzzer/FuzzedDataProvider.h>

#include <limits>

#include "fuzz/fuzz_support.h"

namespace vantorel::fuzz {
namespace {

using test::AnyCell;

constexpr std::size_t kMaxRows = 48;
constexpr std::int64_t kDay = 86400;

double specialReal(FuzzedDataProvider& in) {
  using limits = std::numeric_limits<double>;
  const double values[] = {limits::infinity(),
                           -limits::infinity(),
                           limits::quiet_NaN(),
                           limits::max(),
                           -limits::max(),
                           limits::denorm_min(),
                           -0.0,
                           9223372036854775808.0,
                           -9223372036854775809.0,
                           0.5,
                           -0.5,
                           2.5,
                           1e19,
                           10.0,
                           -10.000001};
  return values[in.ConsumeIntegralInRange<std::size_t>(0, std::size(values) - 1)];
}

std::string stageValue(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return std::to_string(in.ConsumeIntegralInRange(-100, 900));
    case 1:
      return std::to_string(in.ConsumeIntegral<std::int64_t>());
    case 2:
      return "1e" + std::to_string(in.ConsumeIntegralInRange(-400, 400));
    case 3:
      return "\"" + std::to_string(in.ConsumeIntegralInRange(0, 99)) + "\"";
    case 4:
      return in.ConsumeBool() ? "null" : "true";
    default:
      return std::to_string(in.ConsumeFloatingPoint<double>());
  }
}

std::string stagesObject(FuzzedDataProvider& in) {
  std::string text = "{";
  for (const char* key : {"deep", "light", "rem", "awake"}) {
    if (!in.ConsumeBool()) continue;
    if (text.size() > 1) text += ",";
    text += std::string("\"") + key + "\":" + stageValue(in);
  }
  return text + "}";
}

AnyCell cell(FuzzedDataProvider& in) {
  const auto now = static_cast<std::int64_t>(kPinnedNow);
  switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0:
      return AnyCell::null();
    case 1:
      return AnyCell::of(in.ConsumeIntegral<std::int64_t>());
    case 2:  // a timestamp in or near the window
      return AnyCell::of(now - in.ConsumeIntegralInRange<std::int64_t>(-kDay, 15 * kDay));
    case 3:
      return AnyCell::of(in.ConsumeIntegralInRange<std::int64_t>(-5, 2000));
    case 4:
      return AnyCell::of(specialReal(in));
    case 5:
      return AnyCell::of(in.ConsumeFloatingPoint<double>());
    case 6:
      return AnyCell::of(kPinnedNow - in.ConsumeProbability<double>() * 15 * kDay);
    case 7:
      return AnyCell::text(in.ConsumeRandomLengthString(64));
    case 8: {
      const auto& days = pinnedWindow();
      return AnyCell::text(days[in.ConsumeIntegralInRange<std::size_t>(0, days.size() - 1)].day);
    }
    case 9: {
      const char* ids[] = {"my-kordo", "my-kordo-vesk", "other", ""};
      return AnyCell::text(ids[in.ConsumeIntegralInRange(0, 3)]);
    }
    case 10:
      return AnyCell::text(stagesObject(in));
    default:
      return AnyCell::blob(in.ConsumeRandomLengthString(32));
  }
}

}  // namespace
}  // namespace vantorel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel::fuzz;
  FuzzedDataProvider in(data, size);
  const auto& tables = vantorel::test::recorderTables();
  std::vector<FuzzRow> rows;
  while (in.remaining_bytes() > 0 && rows.size() < kMaxRows) {
    FuzzRow row;
    row.table = in.ConsumeIntegralInRange<std::size_t>(0, tables.size() - 1);
    for (std::size_t i = 0; i < tables[row.table].columns.size(); ++i) {
      row.cells.push_back(cell(in));
    }
    rows.push_back(std::move(row));
  }
  checkedDocument(rows);
  return 0;
}
