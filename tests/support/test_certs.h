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

// A name that only a test's own hosts file gives an address (127.0.0.1): a host that is not
// this machine by its spelling, so that a request to it goes through a proxy.
inline constexpr const char* kProxiedHost = "ingest.vantorel.test";

// A root CA, an intermediate CA that it signed, and a server certificate for 127.0.0.1,
// ::ffff:127.0.0.1, localhost and kProxiedHost that the intermediate signed, made once per
// test process with openssl.
struct CertificateChain {
  std::string rootFile;       // the root alone, PEM: what a client trusts
  std::string rootDir;        // a folder with the root under its hash name, for SSL_CERT_DIR
  std::string leafChainFile;  // the server certificate followed by the intermediate
  std::string leafKeyFile;
};
const CertificateChain& certificateChain();

}  // namespace vantorel::test
