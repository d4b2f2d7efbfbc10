// The per-day statements, which the one-pass plan also prepares to learn whether one read
// can stand in for them.
#pragma once

#ifndef VANTOREL_SAMPLES_PRIVATE
#error "store/samples/ headers are private to store/samples/*.cpp: include store/heart_values.h"
#endif

#include <cstdint>
#include <string>

namespace vantorel {

// The heart-rate samples and the RR intervals with `start` <= ts < `end`, in ascending bpm
// and ts order.
std::string heartRateQuery(std::int64_t start, std::int64_t end);
std::string rrIntervalQuery(std::int64_t start, std::int64_t end);

}  // namespace vantorel
