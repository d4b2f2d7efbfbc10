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

// The message for a non-2xx status with the body text as received.
std::string statusMessage(std::int64_t status, const std::optional<std::string>& body,
                          bool truncated);

// True when `description` is statusMessage's text for 401 or 403: the service did not accept
// the token.
bool refusesToken(std::string_view description);

// The counts of a 2xx answer. Any other answer throws SyncError: the transport error, or
// statusMessage for the status; so does a 2xx answer cut at HttpOptions::maxBody, whose
// counts were not read. Every copy of `token` that a peer may have echoed into
// the text is replaced first.
SyncResult acceptedCounts(HttpAnswer answer, std::string_view token);

}  // namespace vantorel
