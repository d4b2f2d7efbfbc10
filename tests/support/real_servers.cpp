// nginx and tinyproxy started from their Debian packages with configurations of the test's
// own.
#include "tests/support/real_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/support/test_certs.h"
#include "tests/support/test_server.h"

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Where a Debian package puts the program: sbin is not on every user's PATH.
std::string programPath(const std::string& name) {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    const std::string path = folder + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return findProgram(name);
}

}  // namespace

std::string programMissing(const std::string& name) {
  if (!programPath(name).empty()) return "";
  return name + " is not installed (scripts/test installs it)";
}

LoopbackDaemon::~LoopbackDaemon() = default;

std::string LoopbackDaemon::log() const { return readFile(dir_ / "daemon.log"); }

void LoopbackDaemon::start(const std::vector<std::string>& argv, std::chrono::seconds lifetime) {
  std::vector<std::string> command = {findProgram("timeout"), "-s", "KILL",
                                      std::to_string(lifetime.count())};
  command.push_back(programPath(argv.front()));
  command.insert(command.end(), argv.begin() + 1, argv.end());
  process_ = std::make_unique<ChildProcess>(command, std::map<std::string, std::string>{},
                                            dir_ / "daemon.log");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline && process_->running()) {
    if (accepts(port_)) {
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

NginxServer::NginxServer(const std::string& locations, bool http2, std::chrono::seconds lifetime) {
  port_ = unusedPort();
  const CertificateChain& chain = certificateChain();
  const std::string d = dir_.path().string();
  std::string temp;
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    temp += std::string("  ") + kind + "_temp_path " + d + "/" + kind + ";\n";
  }
  writeFile(dir_ / "nginx.conf",
            "daemon off;\nmaster_process off;\nerror_log " + d + "/daemon.log info;\npid " + d +
                "/nginx.pid;\nevents { worker_connections 64; }\nhttp {\n"
                "  log_format uploads '\"$request\" $status "
                "encoding=$sent_http_content_encoding';\n  access_log " +
                d + "/access.log uploads;\n" + temp +
                "  server {\n    listen 127.0.0.1:" + std::to_string(port_) +
                (http2 ? " ssl http2" : " ssl") + ";\n    ssl_certificate " + chain.leafChainFile +
                ";\n    ssl_certificate_key " + chain.leafKeyFile +
                ";\n    ssl_protocols TLSv1.2 TLSv1.3;\n" + locations + "\n  }\n}\n");
  start({"nginx", "-p", d, "-c", d + "/nginx.conf", "-e", d + "/daemon.log"}, lifetime);
}

std::string NginxServer::accessLog() const { return readFile(dir_ / "access.log"); }

TinyProxy::TinyProxy(const std::string& extraConfig, std::chrono::seconds lifetime) {
  port_ = unusedPort();
  const std::string d = dir_.path().string();
  writeFile(dir_ / "tinyproxy.conf", "Port " + std::to_string(port_) +
                                         "\nListen 127.0.0.1\nTimeout 30\nLogFile \"" + d +
                                         "/requests.log\"\nLogLevel Connect\nPidFile \"" + d +
                                         "/tinyproxy.pid\"\nMaxClients 20\n" + extraConfig + "\n");
  start({"tinyproxy", "-d", "-c", d + "/tinyproxy.conf"}, lifetime);
}

std::string TinyProxy::requestLog() const { return readFile(dir_ / "requests.log"); }

}  // namespace vantorel::test
