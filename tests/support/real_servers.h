// Real servers from Debian on loopback, for end-to-end tests: nginx as a TLS reverse proxy
// with HTTP/2 (presenting certificateChain()), and tinyproxy as a forward proxy. Each
// runs under timeout(1), so it stops by itself even when the test process dies.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantorel::test {

// Why the Debian program `name` cannot be used here (not installed), or "" when it can.
// The tests skip on a reason, but fail in CI (CI=true), where scripts/test installs it.
std::string programMissing(const std::string& name);

// A server process in the background under timeout(1), on a port of 127.0.0.1.
class LoopbackDaemon {
 public:
  // Ends it (SIGTERM, then SIGKILL).
  ~LoopbackDaemon();
  int port() const { return port_; }
  // True once it accepts connections; false when it exited or did not within 10 s.
  bool ready() const { return ready_; }
  // What it wrote (its error log, its output).
  std::string log() const;

 protected:
  LoopbackDaemon() = default;
  void start(const std::vector<std::string>& argv, std::chrono::seconds lifetime);

  TempDir dir_;
  int port_ = 0;

 private:
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
};

// nginx 1.22 as a TLS reverse proxy (TLS 1.2 and 1.3, HTTP/2 unless `http2` is false) with
// certificateChain(). `locations` is the server block's body: location blocks and directives.
class NginxServer : public LoopbackDaemon {
 public:
  explicit NginxServer(const std::string& locations, bool http2 = true,
                       std::chrono::seconds lifetime = std::chrono::seconds(120));
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string accessLog() const;
};

// tinyproxy as an HTTP forward proxy on 127.0.0.1, with `extraConfig` lines (ConnectPort,
// BasicAuth …) and every request logged.
class TinyProxy : public LoopbackDaemon {
 public:
  explicit TinyProxy(const std::string& extraConfig = "",
                     std::chrono::seconds lifetime = std::chrono::seconds(120));
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string requestLog() const;
};

}  // namespace vantorel::test
