// Small SQLite databases in the recorder's layout, for tests.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace vantorel::test {

// The recorder's tables as the helper reads them (every column untyped, so a test can
// store any kind of cell in any column).
extern const char* const kRecorderSchema;

// A writable connection to a new or existing database file.
class SqliteFixture {
 public:
  explicit SqliteFixture(const std::filesystem::path& file, bool withSchema = true);
  ~SqliteFixture();
  SqliteFixture(const SqliteFixture&) = delete;
  SqliteFixture& operator=(const SqliteFixture&) = delete;

  // Runs `sql` (one or more statements); fails the test on an SQL error.
  void exec(const std::string& sql);
  sqlite3* db() const { return db_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
};

}  // namespace vantorel::test
