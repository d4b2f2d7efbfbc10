// Raw TCP on loopback for network faults that a real HTTP server library would never produce.
#include "tests/support/scripted_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/descriptors.h"

namespace vantorel::test {
namespace {

constexpr int kPollMs = 20;

std::size_t contentLength(const std::string& head) {
  for (const char* name : {"Content-Length:", "content-length:"}) {
    auto at = head.find(name);
    if (at != std::string::npos) return std::strtoul(head.c_str() + at + 15, nullptr, 10);
  }
  return 0;
}

}  // namespace

bool ScriptedConnection::readRequest() {
  std::size_t headEnd = std::string::npos;
  while (!stopping_()) {
    if (headEnd == std::string::npos) headEnd = request_.find("\r\n\r\n");
    if (headEnd != std::string::npos &&
        request_.size() >= headEnd + 4 + contentLength(request_.substr(0, headEnd))) {
      return true;
    }
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, kPollMs) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    request_.append(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

bool ScriptedConnection::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (stopping_()) return false;
    pollfd entry{fd_, POLLOUT, 0};
    if (::poll(&entry, 1, kPollMs) <= 0) continue;
    const ssize_t n = sendWithoutSignal(fd_, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ScriptedConnection::pause(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_()) return false;
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, kPollMs) <= 0) continue;
    char buffer[65536];
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return false;  // closed, or reset
  }
  return !stopping_();
}

void ScriptedConnection::reset() {
  // A zero linger time turns close() into a reset.
  linger option{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

ScriptedServer::ScriptedServer(ConnectionScript script, std::chrono::seconds lifetime)
    : script_(std::move(script)), stoppingCheck_([this] { return stopping(); }) {
  listenFd_ = closeOnExecTcpSocket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  deadline_ = std::chrono::steady_clock::now() + lifetime;
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  thread_.join();
  ::close(listenFd_);
}

bool ScriptedServer::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_ || std::chrono::steady_clock::now() >= deadline_;
}

void ScriptedServer::serve() {
  while (!stopping()) {
    pollfd entry{listenFd_, POLLIN, 0};
    if (::poll(&entry, 1, kPollMs) <= 0) continue;
    const int fd = acceptCloseOnExec(listenFd_);
    if (fd < 0) continue;
    ++connections_;
    ScriptedConnection connection(fd, stoppingCheck_);
    script_(connection);
    ::close(fd);
  }
}

std::string responseHead(int status, std::size_t contentLength, const std::string& extraHeaders) {
  return "HTTP/1.1 " + std::to_string(status) +
         " Scripted\r\nContent-Length: " + std::to_string(contentLength) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
}

}  // namespace vantorel::test
