// One HTTP POST with a bounded wait for its answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sync_error.h"

namespace vantorel {

// The transport error that the client writes itself when nothing moved for the idle
// time-out, when the wait limit ran out, or when libcurl's own time-out ended a lookup or a
// connect. Every other transport error is libcurl's description, which can quote what a
// server or proxy sent.
inline constexpr std::string_view kTimedOutError = "The request timed out.";

struct HttpRequest {
  std::string url;
  std::string host;  // the URL's host as written, for the proxy choice and its messages
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  bool bypassProxy = false;  // never hand a loopback request to a proxy
};

struct HttpOptions {
  // The certificates trusted for HTTPS: a bundle file and a hashed folder, each in place of
  // libcurl's built-in one when set; both empty for the system's store.
  std::string caFile;
  std::string caDir;
  // Where a set caFile or caDir came from ("SSL_CERT_FILE (/etc/x.pem)"), named when a
  // certificate is refused; empty when they were not set from outside.
  std::string trustSource;
  // No byte moving either way for this long ends the request with "The request timed
  // out."; the bound holds to within a few milliseconds. Also the connect time-out.
  std::chrono::seconds idleTimeout{15};
  std::chrono::milliseconds waitLimit{20000};  // the whole transfer's bound, lookup included
  std::size_t maxBody = 1 << 20;               // bytes of the answer that are kept
};

// What came back: a status with the body, or a transport error.
struct HttpAnswer {
  std::int64_t status = 0;
  std::optional<std::string> body;  // after content decoding (gzip, deflate, brotli, zstd)
  bool bodyTruncated = false;       // more than HttpOptions::maxBody came
  std::string contentType;          // the answer's Content-Type, empty when it gave none
  std::string location;  // for a redirect: the absolute URL it points to, as libcurl read it
  std::optional<std::string> transportError;
  // What kind of transport failure it was, from libcurl's error code and the system's error
  // (kUnknown with no transportError, or when neither tells).
  FailureClass transportClass = FailureClass::kUnknown;
};

// The trust settings of the environment, read as the curl command-line tool reads them:
// CURL_CA_BUNDLE alone when it is set; otherwise SSL_CERT_FILE and SSL_CERT_DIR, each when
// set. Empty values count as unset. With none of them, the system's store.
void applyTrustEnvironment(
    HttpOptions& options,
    const std::function<std::optional<std::string>(const std::string&)>& environment);

// Posts `request` on the calling thread and returns within HttpOptions::waitLimit (and a
// few milliseconds): a transfer still running then is stopped with "The request timed
// out.". A lookup still under way is left to libcurl's resolver thread, which ends on its
// own. Never throws for network failures: they become `transportError`, which names the
// proxy when one was on the way (the environment's https_proxy and the rest, or the
// system's settings; a request with bypassProxy uses none).
HttpAnswer post(const HttpRequest& request, const HttpOptions& options);

}  // namespace vantorel
