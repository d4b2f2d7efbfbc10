// libcurl easy transfer on a thread of its own, with a capped body and an abort flag.
#include "sync/http_client.h"

#include <curl/curl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "config/unicode.h"

namespace vantorel {
namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// State of the transfer thread only; handed to libcurl's callbacks.
struct TransferState {
  std::string body;
  bool truncated = false;
  std::size_t maxBody = 0;
  CompletionRecord* record = nullptr;
  curl_socket_t socket = CURL_SOCKET_BAD;  // the connection's socket while it is open
  std::chrono::steady_clock::duration idleTimeout{};
  std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
  curl_off_t lastDown = 0;
  curl_off_t lastUp = 0;
  std::uint64_t lastSocketBytes = 0;
  bool timedOut = false;
};

// Bytes received or acknowledged on the transfer's socket so far, response headers and TLS
// records included; 0 while there is no socket or the kernel does not tell.
std::uint64_t socketBytes(curl_socket_t fd) {
  if (fd == CURL_SOCKET_BAD) return 0;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
  return info.tcpi_bytes_received + info.tcpi_bytes_acked;
}

// libcurl hands over each socket it opens and closes, so the progress check can read it.
int onSocketOpened(void* user, curl_socket_t fd, curlsocktype) {
  static_cast<TransferState*>(user)->socket = fd;
  return CURL_SOCKOPT_OK;
}

int onSocketClosing(void* user, curl_socket_t fd) {
  auto* state = static_cast<TransferState*>(user);
  if (state->socket == fd) state->socket = CURL_SOCKET_BAD;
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

// Called by libcurl about once a second, and more often while data flows. A non-zero
// result aborts the transfer.
int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* state = static_cast<TransferState*>(user);
  if (state->record->abort.load()) return 1;
  const auto now = std::chrono::steady_clock::now();
  // libcurl counts body bytes only; the socket's counters also see a head that arrives
  // slowly, which is progress too.
  const std::uint64_t onSocket = socketBytes(state->socket);
  if (down != state->lastDown || up != state->lastUp || onSocket != state->lastSocketBytes) {
    state->lastDown = down;
    state->lastUp = up;
    state->lastSocketBytes = onSocket;
    state->lastProgress = now;
  } else if (now - state->lastProgress >= state->idleTimeout) {
    // No byte moved either way for the whole idle time-out.
    state->timedOut = true;
    return 1;
  }
  return 0;
}

void runTransfer(const HttpRequest& request, const HttpOptions& options,
                 CompletionRecord& record) {
  TransferState state;
  state.maxBody = options.maxBody;
  state.record = &record;
  state.idleTimeout = options.idleTimeout;
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  curl_slist* list = nullptr;
  for (const auto& header : request.headers) {
    if (curl_slist* grown = curl_slist_append(list, header.c_str())) list = grown;
  }
  std::unique_ptr<curl_slist, SlistDeleter> headers(list);
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  if (curl) {
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, onSocketOpened);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &state);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, onSocketClosing);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &state);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.idleTimeout.count()));
    if (request.bypassProxy) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
    code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  }

  std::lock_guard lock(record.mutex);
  const bool cappedBody = code == CURLE_WRITE_ERROR && state.truncated;
  if (code == CURLE_OK || cappedBody) {
    record.status = status;
    if (!state.body.empty() || code == CURLE_OK) record.body = std::move(state.body);
    record.bodyTruncated = state.truncated;
  } else if (state.timedOut) {
    record.transportError = std::string(kTimedOutError);
  } else {
    std::string text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    record.transportError = replaceControlCharacters(repairUtf8(text));
  }
}

}  // namespace

void CountingSemaphore::signal() {
  {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  changed_.notify_one();
}

bool CountingSemaphore::waitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_until(lock, deadline, [this] { return count_ > 0; })) return false;
  --count_;
  return true;
}

CompletionRecord::Snapshot CompletionRecord::snapshot() {
  std::lock_guard lock(mutex);
  return {status, body, bodyTruncated, transportError};
}

HttpTransfer::HttpTransfer(const HttpRequest& request, const HttpOptions& options,
                           std::shared_ptr<CompletionRecord> record)
    : record_(std::move(record)), finished_(std::make_shared<Finished>()) {
  thread_ = std::thread([request, options, record = record_, finished = finished_] {
    runTransfer(request, options, *record);
    record->done.signal();
    {
      std::lock_guard lock(finished->mutex);
      finished->value = true;
    }
    finished->cv.notify_all();
  });
}

HttpTransfer::~HttpTransfer() {
  record_->abort = true;
  // libcurl calls the progress callback at least once a second, so an aborted transfer
  // ends within about a second.
  std::unique_lock lock(finished_->mutex);
  const bool stopped = finished_->cv.wait_for(lock, std::chrono::seconds(3),
                                              [this] { return finished_->value; });
  lock.unlock();
  if (stopped) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

}  // namespace vantorel
