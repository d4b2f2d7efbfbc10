// Loopback servers for tests: an ingest endpoint (HTTP or HTTPS) and a server that never answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace vantorel::test {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string authorization;
  std::string contentType;
  std::string body;
};

struct ServerAnswer {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  ServerAnswer(int status = 200,
               std::string body = R"({"inserted":{"daily":0,"sleep":0,"workouts":0}})",
               std::string contentType = "application/json", std::function<void()> onRequest = {},
               Headers headers = {})
      : status(status),
        body(std::move(body)),
        contentType(std::move(contentType)),
        onRequest(std::move(onRequest)),
        headers(std::move(headers)) {}
  int status;
  std::string body;
  std::string contentType;
  std::function<void()> onRequest;  // runs in the server before it answers
  Headers headers;                  // extra response headers, e.g. Location
};

struct TlsFiles {
  std::string certFile;
  std::string keyFile;
};

// An ingest endpoint on 127.0.0.1 with a free port. Every request is recorded and gets the
// current answer. It stops when destroyed, and on its own after `lifetime`.
class IngestTestServer {
 public:
  explicit IngestTestServer(std::optional<TlsFiles> tls = std::nullopt,
                            std::chrono::seconds lifetime = std::chrono::seconds(300));
  ~IngestTestServer();
  IngestTestServer(const IngestTestServer&) = delete;
  IngestTestServer& operator=(const IngestTestServer&) = delete;

  void setAnswer(ServerAnswer answer);
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string baseUrl() const;
  std::vector<RecordedRequest> requests() const;
  // Waits until at least `count` requests have arrived; false on time-out.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  ServerAnswer answer_;                    // guarded by mutex_
  std::vector<RecordedRequest> requests_;  // guarded by mutex_
  bool stopping_ = false;                  // guarded by mutex_
  std::thread listener_;
  std::thread watchdog_;
};

// Accepts connections on 127.0.0.1 and never sends a byte. Stops when destroyed or after
// `lifetime`.
class SilentServer {
 public:
  explicit SilentServer(std::chrono::seconds lifetime = std::chrono::seconds(120));
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;  // guarded by mutex_
};

// A port on 127.0.0.1 that nothing listens on (it was bound and released).
int unusedPort();

}  // namespace vantorel::test
