// A loopback TCP server that answers each connection with a scripted, possibly faulty exchange.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantorel::test {

// One accepted connection, as the script sees it. Every call returns false once the peer
// has gone or the server is stopping, so a script ends promptly.
class ScriptedConnection {
 public:
  ScriptedConnection(int fd, const std::function<bool()>& stopping)
      : fd_(fd), stopping_(stopping) {}
  // Reads until the end of the request headers and, with Content-Length, the whole body.
  bool readRequest();
  const std::string& request() const { return request_; }
  bool send(const std::string& bytes);
  // Keeps the connection open without a word for `duration`. False when the peer closed
  // it or the server stopped first.
  bool pause(std::chrono::milliseconds duration);
  // Ends the connection with a TCP reset instead of an orderly close.
  void reset();

 private:
  int fd_;
  const std::function<bool()>& stopping_;
  std::string request_;
};

using ConnectionScript = std::function<void(ScriptedConnection&)>;

// Listens on 127.0.0.1 with a free port and runs `script` for each connection, one at a
// time. Stops when destroyed, and on its own after `lifetime`.
class ScriptedServer {
 public:
  explicit ScriptedServer(ConnectionScript script,
                          std::chrono::seconds lifetime = std::chrono::seconds(120));
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Connections accepted so far.
  int connections() const { return connections_.load(); }

 private:
  void serve();
  bool stopping();

  ConnectionScript script_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  bool stopping_ = false;                           // guarded by mutex_
  std::chrono::steady_clock::time_point deadline_;  // guarded by mutex_
  std::function<bool()> stoppingCheck_;
  std::thread thread_;
};

// An HTTP/1.1 response head with Content-Length and Connection: close.
std::string responseHead(int status, std::size_t contentLength,
                         const std::string& extraHeaders = "");

}  // namespace vantorel::test
