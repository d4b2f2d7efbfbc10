// Shared pieces of the fuzz targets: a scratch directory, a pinned store, and failing loudly.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/day_calendar.h"
#include "tests/support/recorder_rows.h"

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

// Writes `rows` into a fresh database at scratchDirectory()/name, builds the upload document
// with the pinned clock and zone, and fails on any broken invariant or exception.
nlohmann::json checkedPayload(const std::vector<FuzzRow>& rows, const std::string& name);

// The pinned reporting window.
const std::vector<WindowDay>& pinnedWindow();

}  // namespace vantorel::fuzz
