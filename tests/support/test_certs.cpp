// Generates test TLS material with the openssl command line tool.
#include "tests/support/test_certs.h"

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

}  // namespace vantorel::test
