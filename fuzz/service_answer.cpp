// Fuzz target: the handling of a service answer (status and body).
#include <fuzzer/FuzzedDataProvider.h>

#include "base/sync_error.h"
#include "base/text.h"
#include "fuzz/fuzz_support.h"
#include "sync/answer_text.h"
#include "sync/ingest_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel;
  using fuzz::fail;
  FuzzedDataProvider in(data, size);
  const auto status = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int64_t>(0, 999)
                                       : in.ConsumeIntegral<std::int64_t>();
  const bool present = in.ConsumeBool();
  const bool truncated = in.ConsumeBool();
  const std::optional<std::string> body =
      present ? std::optional(in.ConsumeRemainingBytesAsString()) : std::nullopt;

  const SyncResult counts = countsFromAnswer(body, truncated);
  if ((!body || truncated) && !(counts == SyncResult{})) fail("counts from an unusable body");
  if (!(counts == SyncResult{}) && !isServiceAnswer(body)) fail("counts from a non-JSON body");
  if (!isServiceAnswer(body)) {
    const std::string named = notTheServiceMessage("api.example", body, "");
    if (!isValidUtf8(named) || hasControlCharacters(named)) fail("unsafe text: " + named);
  }
  // The run's own path agrees: a complete 2xx answer gives these counts, or is refused as
  // not the service's, never anything else.
  HttpAnswer success;
  success.status = 200;
  success.body = body;
  try {
    if (!(acceptedCounts(success, "", "api.example") == countsFromAnswer(body, false))) {
      fail("the run read other counts");
    }
    if (!isServiceAnswer(body)) fail("the run took an answer that is not the service's");
  } catch (const SyncError& error) {
    if (isServiceAnswer(body))
      fail(std::string("the run refused the service's answer: ") + error.what());
  }

  const std::string message = statusMessage(status, body, truncated);
  if (status == 429) {
    if (message != "Rate limited \u2014 try again in a moment.") fail("wrong rate-limit text");
    return 0;
  }
  const std::string prefix = "Server returned HTTP " + std::to_string(status) + ". ";
  if (message.rfind(prefix, 0) != 0) fail("message lacks its prefix: " + message);
  if (!isValidUtf8(message)) fail("message is not valid UTF-8");
  if (hasControlCharacters(message)) fail("message holds a control character");
  const std::string excerpt = message.substr(prefix.size());
  if (firstGraphemes(excerpt, 160) != excerpt) fail("excerpt longer than 160 characters");
  // A clean, complete text that is no page is quoted with its white space folded, up to the
  // limit.
  if (body && !truncated && isValidUtf8(*body) && !looksLikeHtml(*body, "") &&
      replaceControlCharacters(collapseWhitespace(*body)) == collapseWhitespace(*body) &&
      excerpt != firstGraphemes(collapseWhitespace(*body), 160)) {
    fail("excerpt differs from the body's beginning");
  }
  return 0;
}
