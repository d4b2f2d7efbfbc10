// One HTTP POST with a bounded wait for its answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The transport error that the client writes itself when nothing moved for the idle
// time-out, when the wait limit ran out, or when libcurl's own time-out ended a lookup or a
// connect. Every other transport error is libcurl's description, which can quote what a
// server or proxy sent.
inline constexpr std::string_view kTimedOutError = "The request timed out.";

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  bool bypassProxy = false;  // never hand a loopback request to a proxy
};

struct HttpOptions {
  std::string caFile;  // extra CA bundle; empty for the system's store (tests inject theirs)
  // No byte moving either way for this long ends the request with "The request timed
  // out."; the bound holds to within a few milliseconds. Also the connect time-out.
  std::chrono::seconds idleTimeout{15};
  std::chrono::milliseconds waitLimit{20000};  // the whole transfer's bound, lookup included
  std::size_t maxBody = 1 << 20;               // bytes of the answer that are kept
};

// What came back: a status with the body, or a transport error.
struct HttpAnswer {
  std::int64_t status = 0;
  std::optional<std::string> body;
  bool bodyTruncated = false;  // more than HttpOptions::maxBody came
  std::optional<std::string> transportError;
};

// Posts `request` on the calling thread and returns within HttpOptions::waitLimit (and a
// few milliseconds): a transfer still running then is stopped with "The request timed
// out.". A lookup still under way is left to libcurl's resolver thread, which ends on its
// own. Never throws for network failures: they become `transportError`.
HttpAnswer post(const HttpRequest& request, const HttpOptions& options);

}  // namespace vantorel
