// The reference daily array: every sample query issued per day.
#include "tests/support/daily_reference.h"

#include "store/heart_values.h"

namespace vantorel {
namespace {

std::vector<SampleValues> samplesPerDay(sqlite3* db, const std::vector<WindowDay>& window,
                                        const SampleGaps&) {
  std::vector<SampleValues> samples;
  for (const WindowDay& day : window) {
    const std::optional<double> rhr = restingHrFromSamples(db, day.start, day.end);
    samples.push_back({rhr, rmssdFromIntervals(db, day.start, day.end)});
  }
  return samples;
}

}  // namespace

nlohmann::json dailyRecordsLiteral(sqlite3* db, const std::vector<WindowDay>& window) {
  return dailyRecordsFrom(db, window, samplesPerDay);
}

}  // namespace vantorel
