// The service's answer: the counts of a 2xx answer, the message of any other, and no token
// in either.
#include "sync/ingest_answer.h"

#include <utility>

#include "base/json.h"
#include "base/sync_error.h"
#include "base/text.h"
#include "sync/answer_text.h"
#include "sync/curl_url.h"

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

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `digits` hexadecimal digits at `text[at]`, or -1.
long hexAt(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return -1;
  long value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = hexValue(text[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The code point of the UTF-8 sequence at `token[at]` and its length in bytes; a byte that
// begins no valid sequence stands for itself.
std::pair<char32_t, std::size_t> codePointAt(std::string_view token, std::size_t at) {
  const auto lead = static_cast<unsigned char>(token[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (length == 1 || at + length > token.size() || !isValidUtf8(token.substr(at, length))) {
    return {lead, 1};
  }
  char32_t c = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (token[at + i] & 0x3F);
  return {c, length};
}

// The length of a JSON \u escape of `c` at `text[at]` (a surrogate pair beyond the BMP), or
// 0.
std::size_t jsonEscapeLength(std::string_view text, std::size_t at, char32_t c) {
  if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != 'u') return 0;
  if (c < 0x10000) return hexAt(text, at + 2, 4) == static_cast<long>(c) ? 6 : 0;
  const char32_t v = c - 0x10000;
  const bool pair = at + 12 <= text.size() &&
                    hexAt(text, at + 2, 4) == static_cast<long>(0xD800 + (v >> 10)) &&
                    text.substr(at + 6, 2) == "\\u" &&
                    hexAt(text, at + 8, 4) == static_cast<long>(0xDC00 + (v & 0x3FF));
  return pair ? 12 : 0;
}

// The length of one token character `c` (spelled `raw` in the token) as `text[at]` shows
// it: as it stands, as a JSON string escape (\/, \", \\, \uXXXX), or percent-encoded
// byte by byte (%2F, and + for a space); 0 when it is not there.
std::size_t echoedCharacterLength(std::string_view text, std::size_t at, std::string_view raw,
                                  char32_t c) {
  if (text.substr(at, raw.size()) == raw) return raw.size();
  if (raw.size() == 1 && at + 1 < text.size() && text[at] == '\\' &&
      (raw[0] == '/' || raw[0] == '"' || raw[0] == '\\') && text[at + 1] == raw[0]) {
    return 2;
  }
  if (const std::size_t escaped = jsonEscapeLength(text, at, c)) return escaped;
  if (raw == " " && at < text.size() && text[at] == '+') return 1;
  std::size_t length = 0;
  for (const char byte : raw) {
    if (at + length >= text.size() || text[at + length] != '%' ||
        hexAt(text, at + length + 1, 2) != static_cast<unsigned char>(byte)) {
      return 0;
    }
    length += 3;
  }
  return length;
}

// The length of the echo of `token` at `text[at]`, each character in any of its echoed
// spellings; 0 when there is none.
std::size_t echoLength(std::string_view text, std::size_t at, std::string_view token) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < token.size();) {
    const auto [c, bytes] = codePointAt(token, i);
    const std::size_t shown = echoedCharacterLength(text, at + length, token.substr(i, bytes), c);
    if (shown == 0) return 0;
    length += shown;
    i += bytes;
  }
  return length;
}

// `text` that a server or proxy may have echoed the request into (error pages often do),
// with every copy of the token replaced, so that the token never reaches the screen. A copy
// may be JSON-escaped or percent-encoded, as a server quotes it in JSON or in a URL.
std::string withoutToken(const std::string& text, std::string_view token) {
  static const std::string kPlaceholder = "[sync token]";
  const std::string_view echo = echoedForm(token);
  if (echo.size() < kShortestRedactedToken) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    // Only these can begin an echo; the rest is copied without a look.
    const std::size_t length =
        (c == echo[0] || c == '\\' || c == '%' || c == '+') ? echoLength(text, at, echo) : 0;
    if (length > 0) {
      out += kPlaceholder;
      at += length;
    } else {
      out += c;
      ++at;
    }
  }
  return out;
}

}  // namespace

namespace {

// The counts under `inserted` of a parsed answer; anything unreadable counts as 0.
SyncResult countsFromDocument(const nlohmann::json& answer) {
  if (!answer.is_object()) return {};
  auto inserted = answer.find("inserted");
  if (inserted == answer.end() || !inserted->is_object()) return {};
  auto count = [&](const char* key) -> std::int64_t {
    auto it = inserted->find(key);
    if (it == inserted->end()) return 0;
    return saturatingInteger(*it).value_or(0);
  };
  return {count("daily"), count("sleep"), count("workouts")};
}

// A bare JSON value (null, "stored", 3). The library takes a NUL byte for the end of the
// text and would accept what came before it.
bool isBareJsonValue(const std::string& body) {
  return body.find('\0') == std::string::npos && nlohmann::json::accept(body);
}

}  // namespace

std::optional<SyncResult> serviceCounts(const std::optional<std::string>& body) {
  // The body is parsed once: its counts, or none, or not the service's answer at all (a
  // captive portal's or a web server's own page says nothing of what the service stored).
  if (!body || isBlank(*body)) return SyncResult{};
  // parseJson also takes a number beyond the double range (1e400), which JSON allows and the
  // library's own check refuses.
  if (const auto document = parseJson(*body)) return countsFromDocument(*document);
  if (isBareJsonValue(*body)) return SyncResult{};
  return std::nullopt;
}

SyncResult countsFromAnswer(const std::optional<std::string>& body, bool truncated) {
  if (truncated) return {};
  return serviceCounts(body).value_or(SyncResult{});
}

bool isServiceAnswer(const std::optional<std::string>& body) {
  return serviceCounts(body).has_value();
}

namespace {

// What is shown of a body: the words of a page or the text, on one line, safe to show,
// without the token (a page may spell it with character references, so the words are
// looked at again).
std::string shownAnswer(const std::optional<std::string>& body, bool truncated,
                        std::string_view contentType, std::string_view token) {
  const std::string raw = body ? withoutToken(*body, token) : std::string();
  return replaceControlCharacters(
      withoutToken(readableAnswer(bodyText(raw, truncated), contentType), token));
}

// Where a redirect points: scheme, host, port and path only (a query or a user name may
// carry anything), or empty when libcurl could not read it.
std::string redirectTarget(std::string_view location) {
  const CurlUrl url = parseCurlUrl(std::string(location), CURLU_NON_SUPPORT_SCHEME);
  if (!url || location.empty()) return {};
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS,
                               CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    curl_url_set(url.get(), part, nullptr, 0);
  }
  const auto text = urlPart(url.get(), CURLUPART_URL);
  return text ? replaceControlCharacters(repairUtf8(*text)) : std::string();
}

constexpr std::size_t kAnswerStartCharacters = 80;

}  // namespace

std::string statusMessage(std::int64_t status, const std::optional<std::string>& body,
                          bool truncated, std::string_view contentType, std::string_view location,
                          std::string_view token) {
  if (status == 429) return "Rate limited \u2014 try again in a moment.";
  const std::string prefix = "Server returned HTTP " + std::to_string(status) + ". ";
  if (status >= 300 && status <= 399) {
    if (const std::string target = withoutToken(redirectTarget(location), token); !target.empty()) {
      return prefix + "It points to " + target +
             " instead. If the service has moved there, update apiUrl to its new address.";
    }
  }
  // Control characters are replaced before the cut, so that it counts what is shown.
  return prefix +
         firstGraphemes(shownAnswer(body, truncated, contentType, token), kMessageCharacters);
}

std::string notTheServiceMessage(std::string_view host, const std::optional<std::string>& body,
                                 std::string_view contentType, std::string_view token) {
  const std::string text = bodyText(body, false);
  std::string what;
  if (text.empty()) {
    what = "an answer that is not text";
  } else if (looksLikeHtml(text, contentType)) {
    const std::string title = replaceControlCharacters(withoutToken(htmlTitle(text), token));
    const std::string start =
        firstGraphemes(shownAnswer(text, false, contentType, token), kAnswerStartCharacters);
    what = !title.empty()  ? "an HTML page titled \u201C" + title + "\u201D"
           : start.empty() ? std::string("an HTML page without text")
                           : "an HTML page that begins \u201C" + start + "\u201D";
  } else {
    what = "a text that begins \u201C" +
           firstGraphemes(shownAnswer(text, false, contentType, token), kAnswerStartCharacters) +
           "\u201D";
  }
  return "The answer from " + std::string(host) + " was not the service's: " + what +
         ". Nothing was recorded as synced. Check apiUrl, and whether this network wants a "
         "sign-in in the browser first.";
}

FailureClass statusClass(std::int64_t status) {
  if (status == 401 || status == 403) return FailureClass::kTokenRefused;
  if (status == 429) return FailureClass::kRateLimited;
  if (status >= 500 && status <= 599) return FailureClass::kServerError;
  // A redirect, or no ingest path at that address: apiUrl names something else.
  if ((status >= 300 && status <= 399) || status == 404 || status == 405) {
    return FailureClass::kNotTheService;
  }
  return FailureClass::kUnknown;
}

SyncResult acceptedCounts(HttpAnswer answer, std::string_view token, std::string_view host) {
  if (answer.transportError) {
    // The client's own time-out text quotes nobody; libcurl's descriptions can quote a peer.
    const std::string& error = *answer.transportError;
    throw SyncError(error == kTimedOutError ? error : withoutToken(error, token),
                    answer.transportClass);
  }
  if (answer.status < 200 || answer.status > 299) {
    throw SyncError(statusMessage(answer.status, answer.body, answer.bodyTruncated,
                                  answer.contentType, answer.location, token),
                    statusClass(answer.status));
  }
  // Counts cut off with the rest of the answer are unknown, not zero; and a success of
  // zero would be recorded in lastSync.
  if (answer.bodyTruncated) throw SyncError(kAnswerTooLarge);
  if (auto counts = serviceCounts(answer.body)) return *counts;
  throw SyncError(notTheServiceMessage(host, answer.body, answer.contentType, token),
                  FailureClass::kNotTheService);
}

}  // namespace vantorel
