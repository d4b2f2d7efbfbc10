// The service's answer to an upload, turned into the run's result or its error message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sync/http_client.h"

namespace vantorel {

// A run that the service accepted but whose lastSync could not be written.
struct RecordError {
  std::int64_t at = 0;  // when the run succeeded, epoch seconds
  std::string reason;   // why it was not recorded, for the user
  // What every mode says of it beside the success.
  std::string sentence() const { return "The sync could not be recorded: " + reason; }
  bool operator==(const RecordError&) const = default;
};

// The counts that the service reports as inserted, and whether the run was recorded.
struct SyncResult {
  std::int64_t daily = 0;
  std::int64_t sleep = 0;
  std::int64_t workouts = 0;
  // Set when the service took the upload but lastSync was not written: the configuration
  // still shows an older run, or none.
  std::optional<RecordError> recordError{};
  bool operator==(const SyncResult&) const = default;
};

// The line of a run that succeeded, as scripts read it, in every mode: "Synced: daily D, sleep
// S, workouts W".
inline std::string syncedLine(const SyncResult& result) {
  return "Synced: daily " + std::to_string(result.daily) + ", sleep " +
         std::to_string(result.sleep) + ", workouts " + std::to_string(result.workouts);
}

// What a complete 2xx body says: the counts under `inserted` (anything unreadable counts as
// 0), or nullopt when the body is not the service's answer (isServiceAnswer). The one reading
// of a body that acceptedCounts and the two below share.
std::optional<SyncResult> serviceCounts(const std::optional<std::string>& body);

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

// The class of a non-2xx status: 401 and 403 the token, 429 the rate, 5xx the server, and a
// redirect, 404 or 405 an address that is not the service's ingest path.
FailureClass statusClass(std::int64_t status);

// The counts of a 2xx answer from `host`. Any other answer throws SyncError: the transport
// error (with its transportClass), or statusMessage for the status (statusClass); so do a 2xx
// answer cut at HttpOptions::maxBody, whose counts were not read, and one that is not the service's
// (notTheServiceMessage). Every copy of `token` that a peer may have echoed into the text is
// replaced.
SyncResult acceptedCounts(HttpAnswer answer, std::string_view token, std::string_view host);

}  // namespace vantorel
