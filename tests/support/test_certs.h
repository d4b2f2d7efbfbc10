// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost.
#pragma once

#include <string>

namespace vantorel::test {

struct TestCertificates {
  std::string caFile;      // PEM of the test CA, for the client to trust
  std::string certFile;    // server certificate signed by the test CA
  std::string keyFile;     // its private key
  std::string selfSignedCertFile;  // a certificate no CA vouches for
  std::string selfSignedKeyFile;
};

// Made once per test process with the openssl command, in a directory removed at exit.
const TestCertificates& testCertificates();

}  // namespace vantorel::test
