// cpp-httplib ingest server and a silent TCP listener, both on loopback only.
#include "tests/support/test_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/descriptors.h"

namespace vantorel::test {
namespace {

int boundLoopbackSocket(int& port) {
  int fd = closeOnExecTcpSocket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

IngestTestServer::IngestTestServer(std::optional<TlsFiles> tls, std::chrono::seconds lifetime)
    : tls_(tls.has_value()) {
  if (tls) {
    server_ = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    ServerAnswer answer;
    {
      std::lock_guard lock(mutex_);
      answer = answer_;
    }
    if (answer.onRequest) answer.onRequest();
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (!answer.body.empty()) response.set_content(answer.body, answer.contentType.c_str());
    std::lock_guard lock(mutex_);
    requests_.push_back({request.method, request.path, request.get_header_value("Authorization"),
                         request.get_header_value("Content-Type"), request.body});
    arrived_.notify_all();
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  watchdog_ = std::thread([this, lifetime] {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, lifetime, [this] { return stopping_; });
    lock.unlock();
    server_->stop();
  });
}

IngestTestServer::~IngestTestServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  arrived_.notify_all();
  watchdog_.join();
  listener_.join();
}

void IngestTestServer::setAnswer(ServerAnswer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::string IngestTestServer::baseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> IngestTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool IngestTestServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

SilentServer::SilentServer(std::chrono::seconds lifetime) {
  listenFd_ = boundLoopbackSocket(port_);
  ::listen(listenFd_, 16);
  thread_ = std::thread([this, lifetime] {
    std::vector<int> accepted;
    const auto deadline = std::chrono::steady_clock::now() + lifetime;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
      }
      pollfd entry{listenFd_, POLLIN, 0};
      if (::poll(&entry, 1, 50) > 0) {
        int fd = acceptCloseOnExec(listenFd_);
        if (fd >= 0) accepted.push_back(fd);
      }
    }
    for (int fd : accepted) ::close(fd);
  });
}

SilentServer::~SilentServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  thread_.join();
  ::close(listenFd_);
}

int unusedPort() {
  int port = 0;
  int fd = boundLoopbackSocket(port);
  ::close(fd);
  return port;
}

}  // namespace vantorel::test
