// Shared pieces of the fuzz targets: scratch files, the database in memory, the document check.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/recorder_rows.h"
#include "zone/day_calendar.h"

namespace vantorel::fuzz {

// The instant every fuzzed store runs at, and its time zone.
inline constexpr double kPinnedNow = 1797768000.0;  // 2026-12-20T12:00:00Z
inline constexpr const char* kPinnedZone = "Europe/Berlin";

// A directory for this process's scratch files, on tmpfs when there is one; created once.
const std::filesystem::path& scratchDirectory();

// Reports `what` on stderr and aborts, which libFuzzer records as a finding.
[[noreturn]] void fail(const std::string& what);

// One row for one of the recorder tables (index into test::recorderTables()).
struct FuzzRow {
  std::size_t table = 0;
  std::vector<test::AnyCell> cells;
};

// The index of the recorder table `name` in test::recorderTables().
std::size_t tableIndex(const std::string& name);

// The pinned reporting window, and the calendar that gives it.
const std::vector<WindowDay>& pinnedWindow();
const DayCalendar& pinnedCalendar();

// The recorder's tables in a database in memory, holding exactly `rows` (emptied first).
// One connection serves every input of the process.
sqlite3* databaseWith(const std::vector<FuzzRow>& rows);

// Fails on the first broken rule of an upload document (tests/support/document_invariants.h),
// and when a statement on `db` was left open.
void checkDocument(sqlite3* db, const nlohmann::json& document);

// The upload document that the sections build from `rows`, in the order and with the
// bounds of LocalStore::payload, the pinned window and zone; checked with checkDocument.
// Also fails when a section throws, and when the daily records differ from those of the
// plain per-day queries.
nlohmann::json checkedDocument(const std::vector<FuzzRow>& rows);

}  // namespace vantorel::fuzz
