// SyncError's description.
#include "base/sync_error.h"

namespace vantorel {

const char* SyncError::what() const noexcept { return message_.c_str(); }

std::string describeError(const std::exception& error) { return error.what(); }

}  // namespace vantorel
