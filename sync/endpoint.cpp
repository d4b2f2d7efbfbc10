// Endpoint check on the text as written, and a cross-check with libcurl's reading of it, so
// that the host checked is the host contacted.
#include "sync/endpoint.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/sync_error.h"
#include "base/text.h"
#include "sync/curl_url.h"
#include "sync/loopback.h"

namespace vantorel {
namespace {

const char* const kHttpsMessage = "The API URL must use HTTPS (or localhost).";
const char* const kNoHost = "The API URL has no host.";
const char* const kUserInfo = "The API URL must not contain a user name or password.";
const char* const kRewritten = "The API URL's host or port is not written in its plain form.";

// The parts of an endpoint text that decide where it goes, exactly as written.
struct WrittenUrl {
  std::string scheme;
  bool hasAuthority = false;  // "//" follows the scheme's ":"
  bool hasUserInfo = false;
  std::string host;
  std::optional<std::string> port;  // the digits after the host's ":", possibly none
};

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Only the characters that a URL holds unencoded, and "%" before two hex digits: a space,
// a backslash or a non-ASCII letter is read differently by different parsers.
bool hasOnlyUrlCharacters(std::string_view text) {
  static constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=%";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!isAlpha(c) && !isDigit(c) && kMarks.find(c) == std::string_view::npos) return false;
    if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) {
      return false;
    }
  }
  return true;
}

bool isSchemeText(std::string_view scheme) {
  return !scheme.empty() && isAlpha(scheme.front()) &&
         std::all_of(scheme.begin(), scheme.end(), [](char c) {
           return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
         });
}

// [userinfo "@"] host [":" port], where host is a bracketed IPv6 literal or a name.
bool readAuthority(std::string_view authority, WrittenUrl& url) {
  const auto at = authority.find('@');
  if (at != std::string_view::npos) {
    if (authority.find('@', at + 1) != std::string_view::npos) return false;
    url.hasUserInfo = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view rest;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    const auto inside = authority.substr(1, close - 1);
    if (!std::all_of(inside.begin(), inside.end(),
                     [](char c) { return isHex(c) || c == ':' || c == '.'; })) {
      return false;
    }
    url.host = authority.substr(0, close + 1);
    rest = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) rest = authority.substr(colon);
    if (url.host.find_first_of("[]") != std::string::npos) return false;
  }
  if (rest.empty()) return true;
  if (rest.front() != ':') return false;
  rest.remove_prefix(1);
  if (!std::all_of(rest.begin(), rest.end(), isDigit)) return false;
  url.port = std::string(rest);
  return true;
}

// scheme ":" ["//" authority] rest; nullopt when the text is no URL.
std::optional<WrittenUrl> readWritten(std::string_view text) {
  if (!hasOnlyUrlCharacters(text)) return std::nullopt;
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || !isSchemeText(text.substr(0, colon))) {
    return std::nullopt;
  }
  WrittenUrl url;
  url.scheme = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return url;  // "https:/api": a path, no host at all
  url.hasAuthority = true;
  rest.remove_prefix(2);
  if (!readAuthority(rest.substr(0, rest.find_first_of("/?#")), url)) return std::nullopt;
  return url;
}

// libcurl's reading of `text`, with the flags that its transfers use for an absolute URL.
CurlUrl curlReading(const std::string& text) {
  return parseCurlUrl(text, CURLU_NON_SUPPORT_SCHEME);
}

// True when libcurl goes where the text says: same scheme (libcurl lowercases it), the
// same host character for character, the same port, and no user name of its own.
bool sameDestination(CURLU* curl, const WrittenUrl& written) {
  const std::optional<std::string> port =
      written.port && !written.port->empty() ? written.port : std::nullopt;
  return urlPart(curl, CURLUPART_SCHEME) == asciiLowercase(written.scheme) &&
         urlPart(curl, CURLUPART_HOST) == written.host && urlPart(curl, CURLUPART_PORT) == port &&
         !urlPart(curl, CURLUPART_USER) && !urlPart(curl, CURLUPART_PASSWORD);
}

// The URL for libcurl, or the reason why there is none.
void settleCurlUrl(const std::string& text, const WrittenUrl& written, Endpoint& endpoint) {
  if (!written.hasAuthority || written.host.empty()) {
    endpoint.unusable = kNoHost;
    return;
  }
  if (written.hasUserInfo) {
    endpoint.unusable = kUserInfo;
    return;
  }
  const CurlUrl curl = curlReading(text);
  if (!curl) {
    // What a transfer of this text would report, without handing it to one.
    endpoint.unusable = curl_easy_strerror(CURLE_URL_MALFORMAT);
    return;
  }
  const auto normalised = urlPart(curl.get(), CURLUPART_URL);
  if (!normalised || !sameDestination(curl.get(), written)) {
    endpoint.unusable = kRewritten;
    return;
  }
  // The transfer parses the normalised text again; it must still go to the same place.
  const CurlUrl again = curlReading(*normalised);
  if (!again || !sameDestination(again.get(), written)) {
    endpoint.unusable = kRewritten;
    return;
  }
  endpoint.url = *normalised;
}

}  // namespace

Endpoint checkEndpoint(const std::string& endpointText) {
  const auto written = readWritten(endpointText);
  if (!written) throw SyncError(kHttpsMessage, FailureClass::kConfiguration);
  const bool https = written->scheme == "https";
  // One table for both rules: plain http only for the two plain spellings, and no proxy for
  // any spelling of this machine.
  const LocalHost local = localHostOf(written->host);
  if (!https && local != LocalHost::kPlainSpelling)
    throw SyncError(kHttpsMessage, FailureClass::kConfiguration);

  Endpoint endpoint;
  endpoint.host = written->host;
  endpoint.loopback = local != LocalHost::kElsewhere;
  settleCurlUrl(endpointText, *written, endpoint);
  return endpoint;
}

}  // namespace vantorel
