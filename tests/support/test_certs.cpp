// Generates test TLS material with the openssl command line tool.
#include "tests/support/test_certs.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace vantorel::test {
namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("certificate generation failed: " + command);
  }
}

std::string firstLine(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, pipe)) out = buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

const TestCertificates& testCertificates() {
  static TempDir dir;
  static const TestCertificates certs = [] {
    const std::string d = dir.path().string();
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    writeFile(dir / "server.ext",
              "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
    run("openssl req -x509" + key + " -keyout " + d + "/ca.key -out " + d +
        "/ca.pem -days 3 -subj '/CN=Vantorel Test CA'");
    run("openssl req" + key + " -keyout " + d + "/server.key -out " + d +
        "/server.csr -subj '/CN=127.0.0.1'");
    run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -out " + d + "/server.pem -days 3 -extfile " + d + "/server.ext");
    run("openssl req -x509" + key + " -keyout " + d + "/self.key -out " + d +
        "/self.pem -days 3 -subj '/CN=127.0.0.1' -addext subjectAltName=IP:127.0.0.1");
    // A negative validity ends the certificate a day before it was made: expired, with no
    // clock faked.
    run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -out " + d + "/expired.pem -days -1 -extfile " + d +
        "/server.ext");
    writeFile(dir / "wrong.ext",
              "basicConstraints=CA:FALSE\nsubjectAltName=DNS:other.invalid,IP:127.0.0.2\n");
    run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -out " + d + "/wrong.pem -days 3 -extfile " + d + "/wrong.ext");
    return TestCertificates{d + "/ca.pem",   d + "/server.pem",  d + "/server.key", d + "/self.pem",
                            d + "/self.key", d + "/expired.pem", d + "/wrong.pem"};
  }();
  return certs;
}

const CertificateChain& certificateChain() {
  static TempDir dir;
  static const CertificateChain chain = [] {
    const std::string d = dir.path().string();
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    writeFile(
        dir / "ca.ext",
        "basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n");
    writeFile(dir / "leaf.ext",
              "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,IP:::ffff:127.0.0.1,DNS:localhost,DNS:" +
                  std::string(kProxiedHost) + "\n");
    run("openssl req -x509" + key + " -keyout " + d + "/root.key -out " + d +
        "/root.pem -days 3 -subj '/CN=Vantorel Test Root'");
    run("openssl req" + key + " -keyout " + d + "/inter.key -out " + d +
        "/inter.csr -subj '/CN=Vantorel Test Intermediate'");
    run("openssl x509 -req -in " + d + "/inter.csr -CA " + d + "/root.pem -CAkey " + d +
        "/root.key -CAcreateserial -out " + d + "/inter.pem -days 3 -extfile " + d + "/ca.ext");
    run("openssl req" + key + " -keyout " + d + "/leaf.key -out " + d +
        "/leaf.csr -subj '/CN=127.0.0.1'");
    run("openssl x509 -req -in " + d + "/leaf.csr -CA " + d + "/inter.pem -CAkey " + d +
        "/inter.key -CAcreateserial -out " + d + "/leaf.pem -days 3 -extfile " + d + "/leaf.ext");
    writeFile(dir / "chain.pem", readFile(dir / "leaf.pem") + readFile(dir / "inter.pem"));
    // SSL_CERT_DIR's form: each certificate under its subject hash.
    const std::string hash = firstLine("openssl x509 -noout -hash -in " + d + "/root.pem");
    if (hash.empty()) throw std::runtime_error("openssl x509 -hash gave nothing");
    writeFile(dir / ("roots/" + hash + ".0"), readFile(dir / "root.pem"));
    return CertificateChain{d + "/root.pem", d + "/roots", d + "/chain.pem", d + "/leaf.key"};
  }();
  return chain;
}

}  // namespace vantorel::test
