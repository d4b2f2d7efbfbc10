// The service's answer: the counts of a 2xx answer, the message of any other, and no token
// in either.
#include "sync/ingest_answer.h"

#include "base/json.h"
#include "base/sync_error.h"
#include "base/text.h"

namespace vantorel {
namespace {

constexpr std::size_t kMessageCharacters = 160;

const char* const kAnswerTooLarge =
    "The server's answer was larger than 1 MiB, so its counts were not read. The upload may "
    "have been stored all the same; syncing again is safe.";

// A body cut at the size cap may end inside a UTF-8 sequence; drop that partial tail.
std::string bodyText(const std::optional<std::string>& body, bool truncated) {
  if (!body) return {};
  std::string text = *body;
  for (int dropped = 0; truncated && dropped < 3 && !isValidUtf8(text); ++dropped) {
    text.pop_back();
  }
  return isValidUtf8(text) ? text : std::string();
}

// The shortest token that is taken out of a server's or libcurl's text. A sync token is a
// long random string, and 16 random characters (64 bits even in hex) do not turn up in
// unrelated text by chance. A shorter token ("t", "test", a space) is no secret worth the
// name, and ordinary text holds it by accident: replacing it would garble the message.
constexpr std::size_t kShortestRedactedToken = 16;

// The token as an echo shows it: servers drop the white space around a header value.
std::string_view echoedForm(std::string_view token) {
  const auto first = token.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return token.substr(first, token.find_last_not_of(" \t") - first + 1);
}

// `text` that a server or proxy may have echoed the request into (error pages often do),
// with every copy of the token replaced, so that the token never reaches the screen.
std::string withoutToken(std::string text, std::string_view token) {
  static const std::string kPlaceholder = "[sync token]";
  const std::string_view echo = echoedForm(token);
  if (echo.size() < kShortestRedactedToken) return text;
  for (std::size_t at = text.find(echo); at != std::string::npos;
       at = text.find(echo, at + kPlaceholder.size())) {
    text.replace(at, echo.size(), kPlaceholder);
  }
  return text;
}

}  // namespace

SyncResult countsFromAnswer(const std::optional<std::string>& body, bool truncated) {
  SyncResult result;
  if (!body || truncated) return result;
  auto answer = parseJson(*body);
  if (!answer || !answer->is_object()) return result;
  auto inserted = answer->find("inserted");
  if (inserted == answer->end() || !inserted->is_object()) return result;
  auto count = [&](const char* key) -> std::int64_t {
    auto it = inserted->find(key);
    if (it == inserted->end()) return 0;
    return saturatingInteger(*it).value_or(0);
  };
  return {count("daily"), count("sleep"), count("workouts")};
}

std::string statusMessage(std::int64_t status, const std::optional<std::string>& body,
                          bool truncated) {
  if (status == 429) return "Rate limited \u2014 try again in a moment.";
  // Control characters are replaced first, so that the cut counts what is shown: a CR LF
  // pair is one character as received but two once replaced.
  const std::string excerpt =
      firstGraphemes(replaceControlCharacters(bodyText(body, truncated)), kMessageCharacters);
  return "Server returned HTTP " + std::to_string(status) + ". " + excerpt;
}

bool refusesToken(std::string_view description) {
  for (const int status : {401, 403}) {
    if (description.starts_with("Server returned HTTP " + std::to_string(status) + ". ")) {
      return true;
    }
  }
  return false;
}

SyncResult acceptedCounts(HttpAnswer answer, std::string_view token) {
  if (answer.transportError) {
    // The client's own time-out text quotes nobody; libcurl's descriptions can quote a peer.
    const std::string& error = *answer.transportError;
    throw SyncError(error == kTimedOutError ? error : withoutToken(error, token));
  }
  if (answer.status < 200 || answer.status > 299) {
    // Only the body can hold an echo: the texts around it are our own.
    if (answer.body) answer.body = withoutToken(*answer.body, token);
    throw SyncError(statusMessage(answer.status, answer.body, answer.bodyTruncated));
  }
  // Counts cut off with the rest of the answer are unknown, not zero; and a success of
  // zero would be recorded in lastSync.
  if (answer.bodyTruncated) throw SyncError(kAnswerTooLarge);
  return countsFromAnswer(answer.body, answer.bodyTruncated);
}

}  // namespace vantorel
