// SyncError's description and class.
#include "base/sync_error.h"

namespace vantorel {

const char* SyncError::what() const noexcept { return message_.c_str(); }

std::string describeError(const std::exception& error) { return error.what(); }

FailureClass failureClassOf(const std::exception& error) {
  const auto* sync = dynamic_cast<const SyncError*>(&error);
  return sync ? sync->failureClass() : FailureClass::kUnknown;
}

}  // namespace vantorel
