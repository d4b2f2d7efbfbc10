// A local stand-in for the service's ingest endpoint: token check, shape check, storage.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tools/ingest_server/record_store.h"

namespace httplib {
class ContentReader;
class Server;
}  // namespace httplib

namespace vantorel::devserver {

// An answer given to every ingest request instead of the real handling.
struct FixedAnswer {
  int status = 200;
  std::string body;
};

// The most a request body may hold; a larger one is refused with 413, chunked or not.
inline constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;
// How much of a chunked body over the limit is read and dropped before the 413; past it the
// connection is cut off.
inline constexpr std::size_t kDrainLimit = 64 * 1024 * 1024;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;       // 0 picks a free port
  std::string token;  // the one accepted bearer token; must not be empty
  std::string dbPath = ":memory:";
  std::string certFile;  // both set: HTTPS; both empty: plain HTTP
  std::string keyFile;
  std::optional<FixedAnswer> answer;
  std::size_t maxBody = kMaxBodyBytes;
  std::ostream* log = nullptr;  // one line per request; never the token
};

// What the endpoint answers for one request.
struct Answer {
  int status = 200;
  std::string body;  // JSON, or text of a fixed answer that is not JSON
};

// The endpoint's decision for a POST to /api/ingest with this Authorization header and
// body: 401 for any header but "Bearer <token>", 400 with {"error": "..."} for a body that
// is not a valid upload document, else 200 with {"inserted": {...}} after storing.
// A fixed answer replaces all of it. Safe to call from several threads.
Answer handleIngest(const ServerOptions& options, RecordStore& store,
                    const std::string& authorization, const std::string& body);

// The endpoint served over HTTP or HTTPS. Not copyable; stops when destroyed.
class IngestDevServer {
 public:
  // Opens the database and binds the port. Throws std::runtime_error when either fails,
  // when the token is empty, or when the TLS files cannot be loaded.
  explicit IngestDevServer(ServerOptions options);
  ~IngestDevServer();
  IngestDevServer(const IngestDevServer&) = delete;
  IngestDevServer& operator=(const IngestDevServer&) = delete;

  // Starts serving on a thread of its own; returns once connections are accepted.
  void start();
  // Stops serving and waits for the thread. Safe to call more than once.
  void stop();

  int port() const { return port_; }
  // "http://HOST:PORT" or "https://HOST:PORT".
  std::string baseUrl() const;
  RecordStore& store() { return store_; }

 private:
  void installRoutes();
  // The request body, or nullopt when it is larger than options_.maxBody.
  std::optional<std::string> readCapped(const httplib::ContentReader& read) const;
  std::string tooLarge() const;

  ServerOptions options_;
  RecordStore store_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread listener_;
};

}  // namespace vantorel::devserver
