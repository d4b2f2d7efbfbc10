// The two time stamps of a stat(2) result, in nanoseconds: each system names them its own way.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace vantorel {

std::int64_t modifiedNs(const struct stat& info);
std::int64_t changedNs(const struct stat& info);

}  // namespace vantorel
