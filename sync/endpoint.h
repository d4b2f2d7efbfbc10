// The ingest endpoint: the HTTPS-or-local-host check of the URL as written.
#pragma once

#include <optional>
#include <string>

namespace vantorel {

// An endpoint that passed the check.
struct Endpoint {
  // The URL handed to libcurl. libcurl contacts `host` for it, with the scheme and port as
  // written. Empty when `unusable` is set.
  std::string url;
  std::string host;  // the host exactly as written; empty when the text names none
  // The host names this machine (namesThisMachine), so the request never goes through a
  // proxy.
  bool loopback = false;
  // Set when the endpoint passed the check but cannot be contacted as written: no host, a
  // user name in it, a host or port that libcurl would rewrite, or text that libcurl's URL
  // parser refuses. The run fails with this message where the request would be sent,
  // without contacting anything.
  std::optional<std::string> unusable;
};

// Reads `endpointText` as written: scheme ":" ["//" authority] path, with only the
// characters that a URL may hold. Accepts it when the scheme is exactly "https", or the host
// is exactly "localhost" or "127.0.0.1" (LocalHost::kPlainSpelling); a text that is no URL,
// and one without a host, fails those comparisons. Throws SyncError "The API URL must use HTTPS (or
// localhost)." otherwise. Then compares the text with libcurl's own reading of it and sets
// Endpoint::unusable when the two differ in scheme, host or port. Resolves no name and
// contacts nothing.
Endpoint checkEndpoint(const std::string& endpointText);

}  // namespace vantorel
