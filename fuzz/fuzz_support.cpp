// Scratch files, the pinned store and the document check behind the database fuzz targets.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "store/local_store.h"
#include "tests/support/document_invariants.h"

namespace vantorel::fuzz {
namespace {

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};

StoreOptions pinnedOptions(const std::string& dbPath) {
  return {dbPath, kPinnedZone, [] { return kPinnedNow; }};
}

void writeDatabase(const std::filesystem::path& file, const std::vector<FuzzRow>& rows) {
  std::filesystem::remove(file);
  sqlite3* raw = nullptr;
  if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) fail("cannot create " + file.string());
  std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
  // Speed over durability: the file lives for one input only.
  sqlite3_exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;", nullptr,
               nullptr, nullptr);
  if (!test::createRecorderTables(db.get())) fail("cannot create the recorder tables");
  const auto& tables = test::recorderTables();
  for (const auto& row : rows) {
    if (!test::insertRow(db.get(), tables[row.table % tables.size()], row.cells)) {
      fail(std::string("cannot insert a row: ") + sqlite3_errmsg(db.get()));
    }
  }
  sqlite3_exec(db.get(), "COMMIT;", nullptr, nullptr, nullptr);
}

}  // namespace

const std::filesystem::path& scratchDirectory() {
  // Never destroyed, so the exit handler below can still use it.
  static const std::filesystem::path* dir = [] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vantorel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed");
    return new std::filesystem::path(pattern);
  }();
  static const bool cleanup = [] {
    return std::atexit([] {
             std::error_code ignored;
             std::filesystem::remove_all(*dir, ignored);
           }) == 0;
  }();
  (void)cleanup;
  return *dir;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
  std::abort();
}

std::size_t tableIndex(const std::string& name) {
  const auto& tables = test::recorderTables();
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (tables[i].name == name) return i;
  }
  fail("no recorder table " + name);
}

const std::vector<WindowDay>& pinnedWindow() {
  static const std::vector<WindowDay> days = DayCalendar(kPinnedZone).window(kPinnedNow);
  return days;
}

nlohmann::json checkedPayload(const std::vector<FuzzRow>& rows, const std::string& name) {
  const std::filesystem::path file = scratchDirectory() / name;
  writeDatabase(file, rows);
  nlohmann::json document;
  try {
    document = LocalStore(pinnedOptions(file.string())).payload();
  } catch (const std::exception& error) {
    fail(std::string("payload threw: ") + error.what());
  }
  if (auto violation = test::documentViolation(document); !violation.empty()) fail(violation);
  return document;
}

}  // namespace vantorel::fuzz
