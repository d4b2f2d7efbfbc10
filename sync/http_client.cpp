// post(): one libcurl transfer driven through a multi handle on the caller's thread, so
// that the no-progress bound and the wait limit are checked many times a second.
#include "sync/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "base/text.h"
#include "config/environment.h"
#include "sync/curl_url.h"
#include "sync/proxy_route.h"
#include "sync/socket_counters.h"
#include "sync/system_proxy.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The longest sleep between two checks of the idle bound and the wait limit.
constexpr std::chrono::milliseconds kLongestTurn = 100ms;

struct EasyDeleter {
  void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// The easy handle's membership in the multi handle; it must end before either is cleaned up.
class Attachment {
 public:
  Attachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {}
  ~Attachment() { curl_multi_remove_handle(multi_, easy_); }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

 private:
  CURLM* multi_;
  CURL* easy_;
};

// The transfer's own state, handed to libcurl's callbacks. It outlives both
// handles, since the multi handle closes its connections when it is cleaned up.
struct TransferState {
  std::string body;
  bool truncated = false;
  std::size_t maxBody = 0;
  // The transfer's open sockets; a fixed table, since the callbacks must not throw. Two
  // are open at once while IPv6 and IPv4 race.
  std::array<curl_socket_t, 4> sockets{CURL_SOCKET_BAD, CURL_SOCKET_BAD, CURL_SOCKET_BAD,
                                       CURL_SOCKET_BAD};
};

// libcurl hands over each socket it opens and closes, so the idle check can read it.
int onSocketOpened(void* user, curl_socket_t fd, curlsocktype) {
  auto& sockets = static_cast<TransferState*>(user)->sockets;
  const auto free = std::find(sockets.begin(), sockets.end(), CURL_SOCKET_BAD);
  if (free != sockets.end()) *free = fd;
  return CURL_SOCKOPT_OK;
}

int onSocketClosing(void* user, curl_socket_t fd) {
  auto& sockets = static_cast<TransferState*>(user)->sockets;
  std::replace(sockets.begin(), sockets.end(), fd, CURL_SOCKET_BAD);
  return ::close(fd);
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const size_t n = size * count;
  const size_t room = state->maxBody - state->body.size();
  if (n > room) {
    // Keep what fits and end the transfer: a chunked body is not stopped by
    // CURLOPT_MAXFILESIZE, and nothing past the cap is ever used.
    state->body.append(data, room);
    state->truncated = true;
    return 0;
  }
  state->body.append(data, n);
  return n;
}

// Everything that moved so far; any change is progress. libcurl counts body bytes and
// whole header lines; the socket's counters also see a head or a TLS record that arrives
// slowly, which is progress too.
struct Progress {
  std::optional<std::uint64_t> socketBytes;
  curl_off_t down = 0;
  curl_off_t up = 0;
  long headerBytes = 0;
  bool operator==(const Progress&) const = default;
};

Progress progressOf(CURL* curl, const TransferState& state) {
  Progress progress;
  for (curl_socket_t fd : state.sockets) {
    if (fd == CURL_SOCKET_BAD) continue;
    if (auto bytes = socketProgressBytes(fd)) {
      progress.socketBytes = progress.socketBytes.value_or(0) + *bytes;
    }
  }
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &progress.down);
  curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &progress.up);
  curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &progress.headerBytes);
  return progress;
}

// Keeps the first setting that libcurl refused: a transfer without its protections must
// not start.
class SettingCheck {
 public:
  void operator()(CURLcode code, const char* name) {
    if (code == CURLE_OK || refusal_) return;
    refusal_ = std::string("The HTTP client (libcurl ") +
               curl_version_info(CURLVERSION_NOW)->version + ") refused the setting " + name +
               ": " + curl_easy_strerror(code);
  }
  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  std::optional<std::string> refusal_;
};

// Only http and https, for the request and for redirects (which are not followed anyway).
// The text form needs libcurl 7.85; an older library, even one behind newer headers,
// answers CURLE_UNKNOWN_OPTION and gets the bit mask.
void limitProtocols(CURL* c, SettingCheck& check) {
#if LIBCURL_VERSION_NUM >= 0x075500
  const CURLcode request = curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode redirect = curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (request != CURLE_UNKNOWN_OPTION && redirect != CURLE_UNKNOWN_OPTION) {
    check(request, "CURLOPT_PROTOCOLS_STR");
    check(redirect, "CURLOPT_REDIR_PROTOCOLS_STR");
    return;
  }
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const long mask = CURLPROTO_HTTP | CURLPROTO_HTTPS;
  check(curl_easy_setopt(c, CURLOPT_PROTOCOLS, mask), "CURLOPT_PROTOCOLS");
  check(curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS, mask), "CURLOPT_REDIR_PROTOCOLS");
#pragma GCC diagnostic pop
}

// The proxy decision is ours (proxyRouteFor): libcurl is told exactly that, and an empty
// CURLOPT_PROXY keeps it from reading the environment again.
void applyProxy(CURL* c, const std::optional<ProxyRoute>& route, SettingCheck& check) {
  check(curl_easy_setopt(c, CURLOPT_PROXY, route ? route->url.c_str() : ""), "CURLOPT_PROXY");
  check(curl_easy_setopt(c, CURLOPT_NOPROXY, route ? "" : "*"), "CURLOPT_NOPROXY");
}

void configure(CURL* c, const HttpRequest& request, const HttpOptions& options,
               const std::optional<ProxyRoute>& route, curl_slist* headers, curl_slist* pinned,
               TransferState& state, char* errorBuffer, SettingCheck& check) {
  check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer), "CURLOPT_ERRORBUFFER");
  check(curl_easy_setopt(c, CURLOPT_URL, request.url.c_str()), "CURLOPT_URL");
  limitProtocols(c, check);
  check(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L), "CURLOPT_FOLLOWLOCATION");
  check(curl_easy_setopt(c, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L),
        "CURLOPT_DISALLOW_USERNAME_IN_URL");
  check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "CURLOPT_NOSIGNAL");
#if LIBCURL_VERSION_NUM >= 0x075700
  // A lookup that the name server never answers keeps libcurl's resolver thread in
  // getaddrinfo: the handle's cleanup leaves that thread to end on its own instead of joining
  // it, so the run ends within its bounds. An older library joins it.
  if (const CURLcode quick = curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
      quick != CURLE_UNKNOWN_OPTION) {
    check(quick, "CURLOPT_QUICK_EXIT");
  }
#endif
  check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.idleTimeout.count())),
        "CURLOPT_CONNECTTIMEOUT");
  applyProxy(c, route, check);
  if (pinned) check(curl_easy_setopt(c, CURLOPT_RESOLVE, pinned), "CURLOPT_RESOLVE");
  if (!options.caFile.empty()) {
    check(curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str()), "CURLOPT_CAINFO");
  }
  if (!options.caDir.empty()) {
    check(curl_easy_setopt(c, CURLOPT_CAPATH, options.caDir.c_str()), "CURLOPT_CAPATH");
  }
  // Every encoding this libcurl decodes is offered and decoded, so that the counts of a
  // compressed answer are read; the body cap applies to the decoded bytes.
  check(curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""), "CURLOPT_ACCEPT_ENCODING");
  check(curl_easy_setopt(c, CURLOPT_POST, 1L), "CURLOPT_POST");
  check(curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data()), "CURLOPT_POSTFIELDS");
  check(curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size())),
        "CURLOPT_POSTFIELDSIZE_LARGE");
  check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers), "CURLOPT_HTTPHEADER");
  check(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody), "CURLOPT_WRITEFUNCTION");
  check(curl_easy_setopt(c, CURLOPT_WRITEDATA, &state), "CURLOPT_WRITEDATA");
  check(curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, onSocketOpened), "CURLOPT_SOCKOPTFUNCTION");
  check(curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &state), "CURLOPT_SOCKOPTDATA");
  check(curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, onSocketClosing),
        "CURLOPT_CLOSESOCKETFUNCTION");
  check(curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &state), "CURLOPT_CLOSESOCKETDATA");
}

// How the transfer ended.
struct Ending {
  static Ending result(CURLcode code) { return {code, false, std::nullopt}; }
  static Ending outOfTime() { return {CURLE_OPERATION_TIMEDOUT, true, std::nullopt}; }
  static Ending failure(const char* text) { return {CURLE_FAILED_INIT, false, text}; }

  CURLcode code = CURLE_OK;
  bool timedOut = false;                  // no progress for the idle time-out, or the wait ran out
  std::optional<std::string> multiError;  // the multi interface itself failed
};

// Runs the transfer to its end, or until nothing moved for the idle time-out, or until
// `end`. Between two turns it sleeps until a socket is ready, the next bound is due, or
// kLongestTurn has passed, whichever comes first.
Ending drive(CURLM* multi, CURL* curl, const TransferState& state, const HttpOptions& options,
             Clock::time_point end) {
  Progress last = progressOf(curl, state);
  Clock::time_point lastProgress = Clock::now();
  while (true) {
    int running = 0;
    if (const CURLMcode m = curl_multi_perform(multi, &running); m != CURLM_OK) {
      return Ending::failure(curl_multi_strerror(m));
    }
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) return Ending::result(message->data.result);
      }
      return Ending::failure("The transfer ended without a result.");
    }
    const Clock::time_point now = Clock::now();
    if (now >= end) return Ending::outOfTime();
    if (const Progress current = progressOf(curl, state); current != last) {
      last = current;
      lastProgress = now;
    } else if (now - lastProgress >= options.idleTimeout) {
      return Ending::outOfTime();
    }
    const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(
        std::min(lastProgress + options.idleTimeout, end) - now);
    const auto wait = std::clamp<std::chrono::milliseconds>(untilDue, 1ms, kLongestTurn);
    if (const CURLMcode m =
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        m != CURLM_OK) {
      return Ending::failure(curl_multi_strerror(m));
    }
  }
}

// The port that `url` goes to, written or implied by its scheme.
std::string portOf(const std::string& url) {
  const CurlUrl parsed = parseCurlUrl(url, 0);
  const auto port =
      parsed ? urlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT) : std::nullopt;
  return port.value_or("443");
}

// What the failure of a transfer through a proxy was; connectStatus is the proxy's answer
// to CONNECT, 0 when none came.
ProxyFailure::Kind proxyFaultKind(CURLcode code, long connectStatus, const ProxyRoute& route) {
  if (code == CURLE_COULDNT_RESOLVE_PROXY) return ProxyFailure::Kind::kLookup;
  if (connectStatus != 0 && (connectStatus < 200 || connectStatus > 299)) {
    return ProxyFailure::Kind::kTunnel;
  }
  // Before a tunnel stands, a connection failure is the proxy's, and so is a TLS failure
  // with an https:// proxy.
  if (connectStatus == 0 && code == CURLE_COULDNT_CONNECT) return ProxyFailure::Kind::kConnect;
  if (connectStatus == 0 && route.scheme == "https" &&
      (code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION ||
       code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR)) {
    return ProxyFailure::Kind::kProxyTls;
  }
  return ProxyFailure::Kind::kOther;
}

// The transport error's text: the client's words (or ours for a time-out), with the proxy
// named when the request went through one and the source of trust when a certificate was
// refused.
std::string transportErrorText(const Ending& ending, const char* errorBuffer, CURL* curl,
                               const HttpRequest& request, const HttpOptions& options,
                               const std::optional<ProxyRoute>& route) {
  const bool timedOut = ending.timedOut || ending.code == CURLE_OPERATION_TIMEDOUT;
  std::string text = timedOut            ? std::string(kTimedOutError)
                     : ending.multiError ? *ending.multiError
                     : errorBuffer[0]    ? std::string(errorBuffer)
                                         : curl_easy_strerror(ending.code);
  text = replaceControlCharacters(repairUtf8(text));
  const bool certificate =
      ending.code == CURLE_PEER_FAILED_VERIFICATION || ending.code == CURLE_SSL_CACERT_BADFILE;
  const std::string trust = certificate && !options.trustSource.empty()
                                ? " The trusted certificates come from " + options.trustSource + "."
                                : "";
  if (!route || ending.multiError) return trust.empty() ? text : text + "." + trust;
  long connectStatus = 0;
  if (curl) curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
  ProxyFailure failure;
  // An https:// setting for a plain proxy often ends as a time-out: the proxy waits for a
  // request line that a TLS greeting never completes.
  const bool stuckBeforeTunnel = timedOut && connectStatus == 0 && route->scheme == "https";
  failure.kind = stuckBeforeTunnel ? ProxyFailure::Kind::kProxyTls
                 : timedOut        ? ProxyFailure::Kind::kOther
                                   : proxyFaultKind(ending.code, connectStatus, *route);
  failure.connectStatus = connectStatus;
  failure.target = request.host + ":" + portOf(request.url);
  failure.clientText = text;
  return proxyFailureMessage(*route, failure) + trust;
}

// The kind of a failed transfer: the proxy's when one was on the way and failed itself;
// otherwise what libcurl's code and the socket's error say.
FailureClass transportClassOf(const Ending& ending, CURL* curl,
                              const std::optional<ProxyRoute>& route) {
  if (ending.multiError) return FailureClass::kUnknown;
  const bool timedOut = ending.timedOut || ending.code == CURLE_OPERATION_TIMEDOUT;
  long connectStatus = 0;
  long osError = 0;
  if (curl) {
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
  }
  if (route) {
    // As transportErrorText judges it: a TLS greeting to a plain proxy often stalls.
    const bool proxyFailed =
        timedOut ? connectStatus == 0 && route->scheme == "https"
                 : proxyFaultKind(ending.code, connectStatus, *route) != ProxyFailure::Kind::kOther;
    if (proxyFailed) return FailureClass::kProxy;
  }
  if (timedOut) return FailureClass::kServerDown;
  switch (ending.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return FailureClass::kNoNetwork;
    case CURLE_COULDNT_CONNECT:
      // No route to any network is the machine's; a refusal or an unreachable host is the
      // server's side.
      return osError == ENETUNREACH || osError == ENETDOWN ? FailureClass::kNoNetwork
                                                           : FailureClass::kServerDown;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return FailureClass::kServerDown;
    // A trust file that cannot be read (CURLE_SSL_CACERT_BADFILE) is this machine's setting,
    // not the server's certificate: its message names where the setting came from.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return FailureClass::kCertificate;
    default:
      return FailureClass::kUnknown;
  }
}

// A name that spells this machine ("localhost", "LOCALHOST", "localhost.") is given its
// loopback addresses here, so that it never reaches the system's resolver, which may send
// it to a name server; nullptr for every other host.
curl_slist* pinnedLoopbackName(const HttpRequest& request) {
  const bool name = !request.host.empty() && request.host.front() != '[' &&
                    request.host.find_first_not_of("0123456789.") != std::string::npos;
  if (!request.bypassProxy || !name) return nullptr;
  const std::string entry = request.host + ":" + portOf(request.url) + ":127.0.0.1,::1";
  return curl_slist_append(nullptr, entry.c_str());
}

std::string textInfo(CURL* curl, CURLINFO info) {
  char* value = nullptr;
  if (curl_easy_getinfo(curl, info, &value) != CURLE_OK || value == nullptr) return {};
  return value;
}

}  // namespace

void applyTrustEnvironment(
    HttpOptions& options,
    const std::function<std::optional<std::string>(const std::string&)>& environment) {
  const auto set = [&](const char* name) {
    auto value = environment(name);
    return value && !value->empty() ? value : std::nullopt;
  };
  if (const auto bundle = set("CURL_CA_BUNDLE")) {
    options.caFile = *bundle;
    options.caDir.clear();
    options.trustSource = "CURL_CA_BUNDLE (" + *bundle + ")";
    return;
  }
  std::string source;
  if (const auto file = set("SSL_CERT_FILE")) {
    options.caFile = *file;
    source = "SSL_CERT_FILE (" + *file + ")";
  }
  if (const auto dir = set("SSL_CERT_DIR")) {
    options.caDir = *dir;
    source += (source.empty() ? "" : " and ") + std::string("SSL_CERT_DIR (") + *dir + ")";
  }
  if (!source.empty()) options.trustSource = source;
}

HttpAnswer post(const HttpRequest& request, const HttpOptions& options) {
  const Clock::time_point end = Clock::now() + options.waitLimit;
  // Declared before the handles, which use them until they are cleaned up.
  TransferState state;
  state.maxBody = options.maxBody;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_slist* list = nullptr;
  for (const auto& header : request.headers) {
    if (curl_slist* grown = curl_slist_append(list, header.c_str())) list = grown;
  }
  const std::unique_ptr<curl_slist, SlistDeleter> headers(list);
  const std::unique_ptr<curl_slist, SlistDeleter> pinned(pinnedLoopbackName(request));
  const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  const std::optional<ProxyRoute> route = proxyRouteFor(
      request.host, request.bypassProxy,
      request.bypassProxy ? std::nullopt : systemProxyFor(request.url), environmentValue);

  SettingCheck check;
  Ending ending = Ending::result(CURLE_FAILED_INIT);
  long status = 0;
  HttpAnswer answer;
  if (multi && curl) {
    configure(curl.get(), request, options, route, headers.get(), pinned.get(), state, errorBuffer,
              check);
    if (!check.refusal()) {
      if (const CURLMcode m = curl_multi_add_handle(multi.get(), curl.get()); m != CURLM_OK) {
        ending.multiError = curl_multi_strerror(m);
      } else {
        const Attachment attached(multi.get(), curl.get());
        ending = drive(multi.get(), curl.get(), state, options, end);
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        answer.contentType = textInfo(curl.get(), CURLINFO_CONTENT_TYPE);
        answer.location = textInfo(curl.get(), CURLINFO_REDIRECT_URL);
      }
    }
  }

  const bool cappedBody = ending.code == CURLE_WRITE_ERROR && state.truncated;
  // A service may refuse an upload before it has read it; over HTTP/2 it then resets the
  // stream, and libcurl reports the reset in place of the answer. A refusal stays what it
  // was: its status, with what came of its body. A 2xx cut so is no answer.
  const bool refusedEarly = ending.code == CURLE_HTTP2_STREAM && status >= 300;
  if (check.refusal()) {
    answer.transportError = *check.refusal();
  } else if (refusedEarly) {
    answer.status = status;
    answer.body = std::move(state.body);
  } else if (ending.code == CURLE_OK || cappedBody) {
    answer.status = status;
    if (!state.body.empty() || ending.code == CURLE_OK) answer.body = std::move(state.body);
    answer.bodyTruncated = state.truncated;
  } else {
    answer.transportError =
        transportErrorText(ending, errorBuffer, curl.get(), request, options, route);
    answer.transportClass = transportClassOf(ending, curl.get(), route);
  }
  return answer;
}

}  // namespace vantorel
