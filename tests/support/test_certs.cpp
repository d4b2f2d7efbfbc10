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

const char* const kNewKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// A new key and a self-signed certificate for `subject`: <d>/<name>.key and <d>/<name>.pem.
void selfSigned(const std::string& d, const std::string& name, const std::string& subject,
                const std::string& extra = "") {
  run("openssl req -x509" + std::string(kNewKey) + " -keyout " + d + "/" + name + ".key -out " + d +
      "/" + name + ".pem -days 3 -subj '" + subject + "'" + extra);
}

// A new key and a signing request for `subject`: <d>/<name>.key and <d>/<name>.csr.
void request(const std::string& d, const std::string& name, const std::string& subject) {
  run("openssl req" + std::string(kNewKey) + " -keyout " + d + "/" + name + ".key -out " + d + "/" +
      name + ".csr -subj '" + subject + "'");
}

// <d>/<out>.pem: the request <d>/<csr>.csr signed by <d>/<ca>.pem for `days` days, with the
// extensions of <d>/<ext>.ext.
void sign(const std::string& d, const std::string& csr, const std::string& ca,
          const std::string& out, int days, const std::string& ext) {
  run("openssl x509 -req -in " + d + "/" + csr + ".csr -CA " + d + "/" + ca + ".pem -CAkey " + d +
      "/" + ca + ".key -CAcreateserial -out " + d + "/" + out + ".pem -days " +
      std::to_string(days) + " -extfile " + d + "/" + ext + ".ext");
}

}  // namespace

const TestCertificates& testCertificates() {
  static TempDir dir;
  static const TestCertificates certs = [] {
    const std::string d = dir.path().string();
    writeFile(dir / "server.ext",
              "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
    selfSigned(d, "ca", "/CN=Vantorel Test CA");
    request(d, "server", "/CN=127.0.0.1");
    sign(d, "server", "ca", "server", 3, "server");
    selfSigned(d, "self", "/CN=127.0.0.1", " -addext subjectAltName=IP:127.0.0.1");
    // A negative validity ends the certificate a day before it was made: expired, with no
    // clock faked.
    sign(d, "server", "ca", "expired", -1, "server");
    writeFile(dir / "wrong.ext",
              "basicConstraints=CA:FALSE\nsubjectAltName=DNS:other.invalid,IP:127.0.0.2\n");
    sign(d, "server", "ca", "wrong", 3, "wrong");
    return TestCertificates{d + "/ca.pem",   d + "/server.pem",  d + "/server.key", d + "/self.pem",
                            d + "/self.key", d + "/expired.pem", d + "/wrong.pem"};
  }();
  return certs;
}

const CertificateChain& certificateChain() {
  static TempDir dir;
  static const CertificateChain chain = [] {
    const std::string d = dir.path().string();
    writeFile(
        dir / "ca.ext",
        "basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n");
    writeFile(dir / "leaf.ext",
              "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,IP:::ffff:127.0.0.1,DNS:localhost,DNS:" +
                  std::string(kProxiedHost) + "\n");
    selfSigned(d, "root", "/CN=Vantorel Test Root");
    request(d, "inter", "/CN=Vantorel Test Intermediate");
    sign(d, "inter", "root", "inter", 3, "ca");
    request(d, "leaf", "/CN=127.0.0.1");
    sign(d, "leaf", "inter", "leaf", 3, "leaf");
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
