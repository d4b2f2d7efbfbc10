// The ingest endpoint: base URL from the configuration, and the HTTPS-or-local-host check.
#pragma once

#include <optional>
#include <string>

#include "config/config.h"

namespace vantorel {

// An endpoint that passed the check, as libcurl parsed it.
struct Endpoint {
  std::string url;   // libcurl's normalised form of the endpoint; this is what is contacted
  std::string host;  // the host libcurl will connect to
  bool loopback = false;  // host is "localhost" or "127.0.0.1"
};

// The configured `apiUrl` when it is a string (an empty one included), else
// `defaultApiUrl`; trailing "/" characters removed.
std::string apiBaseUrl(const std::optional<ConfigDictionary>& config,
                       const std::string& defaultApiUrl);

// Parses `endpointText` with libcurl's URL parser and accepts it when the scheme as written is
// exactly "https", or the host is exactly "localhost" or "127.0.0.1". Throws SyncError
// "The API URL must use HTTPS (or localhost)." otherwise. Resolves no name.
Endpoint checkEndpoint(const std::string& endpointText);

}  // namespace vantorel
