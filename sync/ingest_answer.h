// The service's answer to an upload, turned into the run's result or its error message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sync/http_client.h"

namespace vantorel {

// The counts that the service reports as inserted.
struct SyncResult {
  std::int64_t daily = 0;
  std::int64_t sleep = 0;
  std::int64_t workouts = 0;
  bool operator==(const SyncResult&) const = default;
};

// The counts under `inserted` of a 2xx answer body; anything unreadable counts as 0.
SyncResult countsFromAnswer(const std::optional<std::string>& body, bool truncated);

// True when a 2xx body reads as the service's answer: absent, empty or only white space,
// or a JSON document of any kind (null and bare values included). An HTML page, plain text
// or a body cut short does not.
bool isServiceAnswer(const std::optional<std::string>& body);

// The message for a non-2xx status: "Server returned HTTP N. " and what a person would
// read of the body (readableAnswer: the words of an HTML page, white space folded), cut
// at 160 characters. For a redirect with a `location`, where it points instead. Every copy
// of `token` that the peer echoed is replaced before the cut.
std::string statusMessage(std::int64_t status, const std::optional<std::string>& body,
                          bool truncated, std::string_view contentType = {},
                          std::string_view location = {}, std::string_view token = {});

// The message for a 2xx answer from `host` that is not the service's (isServiceAnswer):
// what answered, and what to check; without any echo of `token`.
std::string notTheServiceMessage(std::string_view host, const std::optional<std::string>& body,
                                 std::string_view contentType, std::string_view token = {});

// True when `description` is statusMessage's text for 401 or 403: the service did not accept
// the token.
bool refusesToken(std::string_view description);

// The counts of a 2xx answer from `host`. Any other answer throws SyncError: the transport
// error, or statusMessage for the status; so do a 2xx answer cut at HttpOptions::maxBody,
// whose counts were not read, and one that is not the service's (notTheServiceMessage).
// Every copy of `token` that a peer may have echoed into the text is replaced.
SyncResult acceptedCounts(HttpAnswer answer, std::string_view token, std::string_view host);

}  // namespace vantorel
