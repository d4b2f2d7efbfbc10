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
// time-out. Every other transport error is libcurl's description, which can quote what a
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
  std::chrono::milliseconds waitLimit{20000};  // how long a run waits for the completion
  std::size_t maxBody = 1 << 20;               // bytes of the answer that are kept
};

// What came back: a status with the body, or a transport error.
struct HttpAnswer {
  std::int64_t status = 0;
  std::optional<std::string> body;
  bool bodyTruncated = false;  // more than HttpOptions::maxBody came
  std::optional<std::string> transportError;
};

// Posts `request` and waits for the answer for HttpOptions::waitLimit at most; a transfer
// still running then is stopped and its answer is what it had so far (status 0, no body,
// no error when nothing came). Never throws for network failures: they become
// `transportError`. Safe to call from any thread except libcurl's own.
HttpAnswer post(const HttpRequest& request, const HttpOptions& options);

}  // namespace vantorel
