// The API base URL and the HTTPS-or-local-host check, without contacting anything.
#include "sync/endpoint.h"

#include <gtest/gtest.h>

#include "sync/sync_error.h"

namespace vantorel {
namespace {

bool accepted(const std::string& endpoint) {
  try {
    checkEndpoint(endpoint);
    return true;
  } catch (const SyncError& error) {
    EXPECT_EQ(error.message(), "The API URL must use HTTPS (or localhost).");
    return false;
  }
}

TEST(Endpoint, BaseUrlFromConfigurationOrDefault) {
  const std::string fallback = "https://vantorel.example";
  const struct {
    nlohmann::json config;
    std::string base;
  } cases[] = {
      {{{"apiUrl", "https://api.example/v1///"}}, "https://api.example/v1"},
      {{{"apiUrl", "https://api.example/"}}, "https://api.example"},
      {{{"apiUrl", ""}}, ""},
      {{{"apiUrl", "///"}}, ""},
      {{{"apiUrl", 42}}, fallback},
      {{{"apiUrl", nullptr}}, fallback},
      {nlohmann::json::object(), fallback},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apiBaseUrl(c.config, fallback), c.base) << c.config.dump();
  }
  EXPECT_EQ(apiBaseUrl(std::nullopt, fallback), fallback);
}

TEST(Endpoint, HttpsOrLoopbackHostsOnly) {
  for (const char* url : {"https://api.example/api/ingest", "https://10.0.0.1:8443/api/ingest",
                          "http://localhost/api/ingest", "http://localhost:8080/api/ingest",
                          "http://127.0.0.1:9/api/ingest", "ftp://localhost/api/ingest"}) {
    EXPECT_TRUE(accepted(url)) << url;
  }
  for (const char* url :
       {"http://api.example/api/ingest", "http://127.0.0.2/api/ingest", "http://[::1]/api/ingest",
        "http://localhost.evil.example/api/ingest", "http://localhostx/api/ingest",
        "http://evil.example/localhost/api/ingest", "http://127.0.0.1.evil.example/api/ingest",
        "HTTPS://api.example/api/ingest", "http://LOCALHOST/api/ingest", "/api/ingest",
        "api.example/api/ingest", "https://exa mple/api/ingest"}) {
    EXPECT_FALSE(accepted(url)) << url;
  }
}

TEST(Endpoint, TheCheckedHostIsTheHostContacted) {
  // Userinfo must not pass for the host: the host here is evil.example.
  EXPECT_FALSE(accepted("http://localhost@evil.example/api/ingest"));
  const Endpoint endpoint = checkEndpoint("http://127.0.0.1:8080/base/api/ingest");
  EXPECT_EQ(endpoint.host, "127.0.0.1");
  EXPECT_EQ(endpoint.url, "http://127.0.0.1:8080/base/api/ingest");
  EXPECT_TRUE(endpoint.loopback);
  EXPECT_FALSE(checkEndpoint("https://api.example/api/ingest").loopback);
}

}  // namespace
}  // namespace vantorel
