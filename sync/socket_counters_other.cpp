// Socket byte counters where the system keeps none that this helper can read.
#include "sync/socket_counters.h"

namespace vantorel {

std::optional<std::uint64_t> socketProgressBytes(int) { return std::nullopt; }

}  // namespace vantorel
