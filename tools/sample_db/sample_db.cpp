// Bulk writing of the sample recorder database: one transaction, prepared batched inserts.
#include "tools/sample_db/sample_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "store/database.h"
#include "tools/sample_db/sample_model.h"

namespace vantorel::sample {
namespace {

// Column types as a recorder would declare them.
constexpr const char* kSchema = R"sql(
CREATE TABLE dailyMetric (deviceId TEXT NOT NULL, day TEXT NOT NULL, totalSleepMin REAL,
  efficiency REAL, deepMin REAL, remMin REAL, lightMin REAL, restingHr REAL, avgHrv REAL,
  recovery REAL, strain REAL, spo2Pct REAL, skinTempDevC REAL, respRateBpm REAL,
  steps INTEGER, activeKcalEst REAL, PRIMARY KEY (deviceId, day));
CREATE TABLE hrSample (ts INTEGER NOT NULL, bpm INTEGER NOT NULL);
CREATE TABLE rrInterval (ts REAL NOT NULL, rrMs REAL NOT NULL);
CREATE TABLE sleepSession (startTs INTEGER NOT NULL, endTs INTEGER NOT NULL, efficiency REAL,
  restingHr REAL, avgHrv REAL, stagesJSON TEXT);
CREATE TABLE workout (startTs INTEGER NOT NULL, endTs INTEGER NOT NULL, sport TEXT,
  energyKcal REAL, avgHr REAL, maxHr REAL, strain REAL, distanceM REAL);
)sql";

// Speed over safety while writing: the file is renamed into place only when complete.
constexpr const char* kBulkPragmas =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
    "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536;";

using Statement = StatementHandle;

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "SQL failed");
}

Statement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    fail(db, "cannot prepare " + sql.substr(0, 60));
  }
  return Statement(statement);
}

void step(sqlite3* db, sqlite3_stmt* statement) {
  if (sqlite3_step(statement) != SQLITE_DONE) fail(db, "insert failed");
  sqlite3_reset(statement);
}

void bindOptional(sqlite3_stmt* statement, int index, const std::optional<double>& value) {
  if (value) {
    sqlite3_bind_double(statement, index, *value);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

// Two-column rows in batches of kBatch per statement: far fewer statement steps than one
// INSERT per sample, which matters at tens of millions of rows.
// Call flush() once at the end; rows still pending are otherwise lost.
class PairInserter {
 public:
  static constexpr int kBatch = 128;
  PairInserter(sqlite3* db, const std::string& table, bool realFirst)
      : db_(db), realFirst_(realFirst) {
    const std::string head = "INSERT INTO " + table + " VALUES ";
    std::string many = head;
    for (int i = 0; i < kBatch; ++i) many += i ? ",(?,?)" : "(?,?)";
    batch_ = prepare(db, many);
    single_ = prepare(db, head + "(?,?)");
  }
  void add(double first, double second) {
    pending_.push_back({first, second});
    ++count_;
    if (pending_.size() == kBatch) {
      for (int i = 0; i < kBatch; ++i) bind(batch_.get(), 2 * i + 1, pending_[i]);
      step(db_, batch_.get());
      pending_.clear();
    }
  }
  void flush() {
    for (const auto& pair : pending_) {
      bind(single_.get(), 1, pair);
      step(db_, single_.get());
    }
    pending_.clear();
  }
  std::int64_t count() const { return count_; }

 private:
  void bind(sqlite3_stmt* statement, int index, const std::pair<double, double>& pair) {
    if (realFirst_) {
      sqlite3_bind_double(statement, index, pair.first);
      sqlite3_bind_double(statement, index + 1, pair.second);
    } else {
      sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(pair.first));
      sqlite3_bind_int64(statement, index + 1, static_cast<std::int64_t>(pair.second));
    }
  }
  sqlite3* db_;
  bool realFirst_;
  Statement batch_, single_;
  std::vector<std::pair<double, double>> pending_;
  std::int64_t count_ = 0;
};

void writeDailyRows(sqlite3* db, const DayPlan& plan, SampleCounts& counts) {
  Statement insert =
      prepare(db, "INSERT INTO dailyMetric VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const DailyRow& row : plan.rows) {
    sqlite3_stmt* s = insert.get();
    sqlite3_bind_text(s, 1, row.deviceId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, plan.day.day.c_str(), -1, SQLITE_TRANSIENT);
    const std::optional<double> numbers[] = {row.totalSleepMin, row.efficiency,   row.deepMin,
                                             row.remMin,        row.lightMin,     row.restingHr,
                                             row.avgHrv,        row.recovery,     row.strain,
                                             row.spo2Pct,       row.skinTempDevC, row.respRateBpm};
    for (int i = 0; i < 12; ++i) bindOptional(s, 3 + i, numbers[i]);
    if (row.steps) {
      sqlite3_bind_int64(s, 15, *row.steps);
    } else {
      sqlite3_bind_null(s, 15);
    }
    bindOptional(s, 16, row.activeKcalEst);
    step(db, s);
    ++counts.dailyMetric;
  }
}

std::string stagesJson(const SleepPlan& sleep) {
  return "{\"deep\":" + std::to_string(sleep.deep) + ",\"light\":" + std::to_string(sleep.light) +
         ",\"rem\":" + std::to_string(sleep.rem) + ",\"awake\":" + std::to_string(sleep.awake) +
         "}";
}

void writeSessions(sqlite3* db, const DayPlan& plan, double now, SampleCounts& counts) {
  Statement sleepInsert = prepare(db, "INSERT INTO sleepSession VALUES (?,?,?,?,?,?)");
  for (const SleepPlan& sleep : plan.sleeps) {
    if (sleep.end > now) continue;  // still asleep: the recorder has not closed it yet
    sqlite3_stmt* s = sleepInsert.get();
    sqlite3_bind_int64(s, 1, sleep.start);
    sqlite3_bind_int64(s, 2, sleep.end);
    bindOptional(s, 3, sleep.efficiency);
    bindOptional(s, 4, sleep.restingHr);
    bindOptional(s, 5, sleep.avgHrv);
    sqlite3_bind_text(s, 6, stagesJson(sleep).c_str(), -1, SQLITE_TRANSIENT);
    step(db, s);
    ++counts.sleepSession;
  }
  Statement workoutInsert = prepare(db, "INSERT INTO workout VALUES (?,?,?,?,?,?,?,?)");
  for (const WorkoutPlan& w : plan.workouts) {
    if (w.end > now) continue;
    sqlite3_stmt* s = workoutInsert.get();
    sqlite3_bind_int64(s, 1, w.start);
    sqlite3_bind_int64(s, 2, w.end);
    if (w.sport) {
      sqlite3_bind_text(s, 3, w.sport->c_str(), -1, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(s, 3);
    }
    sqlite3_bind_double(s, 4, w.energyKcal);
    sqlite3_bind_double(s, 5, w.avgHr);
    sqlite3_bind_double(s, 6, w.maxHr);
    sqlite3_bind_double(s, 7, w.strain);
    bindOptional(s, 8, w.distanceM);
    step(db, s);
    ++counts.workout;
  }
}

// The heart rate at `t`: low and steady asleep, raised in a workout, a daily rhythm awake.
double heartRate(std::int64_t t, const DayPlan& plan, const std::vector<SleepPlan>& sleeps,
                 Random& random) {
  for (const WorkoutPlan& w : plan.workouts) {
    if (t >= w.start && t < w.end) {
      const double progress =
          static_cast<double>(t - w.start) / static_cast<double>(w.end - w.start);
      return w.avgHr + (w.maxHr - w.avgHr) * 0.6 * std::sin(progress * M_PI) + 3 * random.normal();
    }
  }
  for (const SleepPlan& s : sleeps) {
    if (t >= s.start && t < s.end) return s.heartRate + 2 + 1.5 * random.normal();
  }
  const double hour = static_cast<double>(t - plan.day.start) / 3600.0;
  return 74 + 7 * std::sin((hour - 10) / 24 * 2 * M_PI) + 4 * random.normal();
}

void writeHeartRate(PairInserter& out, const DayPlan& plan, const std::vector<SleepPlan>& sleeps,
                    const SampleOptions& options) {
  Random random(daySeed(options.seed, civilDayNumber(plan.day.day), 1));
  const auto stop = std::min<double>(static_cast<double>(plan.day.end), options.now);
  for (std::int64_t t = plan.day.start; static_cast<double>(t) < stop; t += options.hrPeriod) {
    if (t >= plan.gapStart && t < plan.gapEnd) continue;
    const double bpm = std::clamp(std::round(heartRate(t, plan, sleeps, random)), 38.0, 200.0);
    out.add(static_cast<double>(t), bpm);
  }
}

// Beat-to-beat intervals of one night's sleep, inside [from, now).
void writeRr(PairInserter& out, const SleepPlan& sleep, double from, const SampleOptions& options) {
  Random random(daySeed(options.seed, sleep.start, 2));
  const double mean = 60000.0 / (sleep.heartRate + 2);
  // Independent deviations of sigma give successive differences of sigma * sqrt(2).
  const double sigma = sleep.rmssd / std::sqrt(2.0);
  double t = static_cast<double>(sleep.start);
  while (t < static_cast<double>(sleep.end) && t < options.now) {
    if (random.chance(1.0 / 2700)) {  // a lost connection: no beats for a while
      t += random.between(5, 90);
      continue;
    }
    double rr = std::clamp(mean + sigma * random.normal(), 400.0, 1800.0);
    if (random.chance(0.004)) {  // a missed or an extra beat
      rr = random.chance(0.5) ? random.between(200, 290) : random.between(2050, 2600);
    }
    if (t >= from) out.add(std::round(t * 1000) / 1000, std::round(rr));
    t += (rr < 300 || rr > 2000 ? mean : rr) / 1000.0;
  }
}

// The plans of `days`; of the first, extra day only its night's sleep is kept.
std::vector<DayPlan> planDays(const std::vector<WindowDay>& days, std::uint64_t seed) {
  std::vector<DayPlan> plans;
  for (const WindowDay& day : days) {
    const SleepPlan* previous = plans.empty() ? nullptr : &plans.back().sleeps.back();
    plans.push_back(planDay(day, seed, previous));
  }
  if (!plans.empty()) {
    plans.front().workouts.clear();
    std::erase_if(plans.front().sleeps, [](const SleepPlan& s) { return s.nap; });
  }
  return plans;
}

void writeDays(sqlite3* db, const std::vector<DayPlan>& plans, const SampleOptions& options,
               SampleCounts& counts) {
  PairInserter hr(db, "hrSample", false);
  PairInserter rr(db, "rrInterval", true);
  const double from = plans.size() > 1 ? static_cast<double>(plans[1].day.start) : options.now;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const DayPlan& plan = plans[i];
    writeSessions(db, plan, options.now, counts);
    for (const SleepPlan& sleep : plan.sleeps) {
      if (!sleep.nap) writeRr(rr, sleep, from, options);
    }
    if (i == 0) continue;  // the extra day only lends its night
    writeDailyRows(db, plan, counts);
    std::vector<SleepPlan> sleeps = plans[i - 1].sleeps;
    sleeps.insert(sleeps.end(), plan.sleeps.begin(), plan.sleeps.end());
    writeHeartRate(hr, plan, sleeps, options);
  }
  hr.flush();
  rr.flush();
  counts.hrSample = hr.count();
  counts.rrInterval = rr.count();
}

// Writes everything into `partial` and renames it to `outPath` once complete.
SampleCounts writeDatabase(const SampleOptions& options, const std::string& partial,
                           const std::string& outPath) {
  const DayCalendar calendar(zoneNamed(options.timezoneId));
  // One day more than asked: its night's sleep reaches into the first day.
  const std::vector<DayPlan> plans =
      planDays(lastDays(calendar, options.now, options.days + 1), options.seed);
  std::filesystem::remove(partial);
  SampleCounts counts;
  {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(partial.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DatabaseHandle db(raw);
    if (opened != SQLITE_OK) fail(raw, "cannot create " + partial);
    exec(raw, kBulkPragmas);
    exec(raw, "BEGIN");
    exec(raw, kSchema);
    writeDays(raw, plans, options, counts);
    if (options.index) {
      exec(raw,
           "CREATE INDEX hrSample_ts ON hrSample(ts);"
           "CREATE INDEX rrInterval_ts ON rrInterval(ts);");
    }
    exec(raw, "COMMIT");
  }  // closed before the rename
  std::filesystem::rename(partial, outPath);
  return counts;
}

}  // namespace

SampleCounts writeSampleDatabase(const SampleOptions& options, const std::string& outPath) {
  const std::string partial = outPath + ".partial";
  try {
    return writeDatabase(options, partial, outPath);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw;
  }
}

}  // namespace vantorel::sample
