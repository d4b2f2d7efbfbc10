// The system proxy on Linux and every system but macOS: the environment, read by libcurl.
#include "sync/system_proxy.h"

namespace vantorel {

std::optional<std::string> systemProxyFor(const std::string&) { return std::nullopt; }

}  // namespace vantorel
