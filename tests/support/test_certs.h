// A throw-away certificate authority, a server certificate for 127.0.0.1 and localhost, and
// the faulty certificates a client must refuse.
#pragma once

#include <string>

namespace vantorel::test {

struct TestCertificates {
  std::string caFile;              // PEM of the test CA, for the client to trust
  std::string certFile;            // server certificate signed by the test CA
  std::string keyFile;             // its private key
  std::string selfSignedCertFile;  // a certificate no CA vouches for
  std::string selfSignedKeyFile;
  std::string expiredCertFile;    // signed by the test CA, for 127.0.0.1, expired; keyFile
  std::string wrongHostCertFile;  // signed by the test CA for another host only; keyFile
};

// Made once per test process with the openssl command, in a directory removed at exit.
const TestCertificates& testCertificates();

}  // namespace vantorel::test
