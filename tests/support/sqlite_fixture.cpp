// Recorder-shaped SQLite fixtures.
#include "tests/support/sqlite_fixture.h"

#include <gtest/gtest.h>

namespace vantorel::test {

const char* const kRecorderSchema = R"sql(
CREATE TABLE IF NOT EXISTS dailyMetric (deviceId, day, totalSleepMin, efficiency, deepMin,
  remMin, lightMin, restingHr, avgHrv, recovery, strain, spo2Pct, skinTempDevC, respRateBpm,
  steps, activeKcalEst);
CREATE TABLE IF NOT EXISTS hrSample (ts, bpm);
CREATE TABLE IF NOT EXISTS rrInterval (ts, rrMs);
CREATE TABLE IF NOT EXISTS sleepSession (startTs, endTs, efficiency, restingHr, avgHrv,
  stagesJSON);
CREATE TABLE IF NOT EXISTS workout (startTs, endTs, sport, energyKcal, avgHr, maxHr, strain,
  distanceM);
)sql";

SqliteFixture::SqliteFixture(const std::filesystem::path& file, bool withSchema) : path_(file) {
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    return;
  }
  if (withSchema) exec(kRecorderSchema);
}

SqliteFixture::~SqliteFixture() { sqlite3_close(db_); }

void SqliteFixture::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << "SQL failed: " << (error ? error : "?") << "\n" << sql;
    sqlite3_free(error);
  }
}

}  // namespace vantorel::test
