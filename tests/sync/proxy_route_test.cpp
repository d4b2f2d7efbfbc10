// The proxy choice from the environment, the no_proxy rule and the loopback table behind it.
#include "sync/proxy_route.h"

#include <gtest/gtest.h>

#include <map>

#include "sync/loopback.h"

namespace vantorel {
namespace {

TEST(Loopback, EverySpellingOfThisMachineAndNothingElse) {
  const struct {
    const char* host;
    LocalHost kind;
  } cases[] = {
      {"localhost", LocalHost::kPlainSpelling},
      {"127.0.0.1", LocalHost::kPlainSpelling},
      {"LOCALHOST", LocalHost::kOtherSpelling},
      {"LocalHost.", LocalHost::kOtherSpelling},
      {"127.0.0.1.", LocalHost::kOtherSpelling},
      {"127.255.0.9", LocalHost::kOtherSpelling},
      {"127.1", LocalHost::kOtherSpelling},
      {"2130706433", LocalHost::kOtherSpelling},
      {"0x7f.0.0.1", LocalHost::kOtherSpelling},
      {"0177.0.0.1", LocalHost::kOtherSpelling},
      {"[::1]", LocalHost::kOtherSpelling},
      {"[0:0:0:0:0:0:0:1]", LocalHost::kOtherSpelling},
      {"[::ffff:127.0.0.1]", LocalHost::kOtherSpelling},
      {"[::FFFF:7f00:2]", LocalHost::kOtherSpelling},
      {"localhost..", LocalHost::kElsewhere},
      {"api.localhost", LocalHost::kElsewhere},
      {"localhostx", LocalHost::kElsewhere},
      {"128.0.0.1", LocalHost::kElsewhere},
      {"0127.0.0.1", LocalHost::kElsewhere},  // octal 87.0.0.1
      {"127.0.0.256", LocalHost::kElsewhere},
      {"127.0.0.1.evil.example", LocalHost::kElsewhere},
      {"[::2]", LocalHost::kElsewhere},
      {"[::ffff:10.0.0.1]", LocalHost::kElsewhere},
      {"::1", LocalHost::kElsewhere},  // not a URL's host without brackets
      {"", LocalHost::kElsewhere},
  };
  for (const auto& c : cases) EXPECT_EQ(localHostOf(c.host), c.kind) << c.host;
}

TEST(ProxyRoute, NoProxyEntriesMatchAsLibcurlMatchesThem) {
  const struct {
    const char* list;
    const char* host;
    bool bypass;
  } cases[] = {
      {"*", "api.example", true},
      {" * ", "api.example", true},
      {"example", "api.example", true},
      {".example", "api.example", true},
      {"EXAMPLE.", "Api.Example.", true},
      {"api.example", "api.example", true},
      {"other.org, example", "api.example", true},
      {"other.org example", "api.example", true},
      {"pi.example", "api.example", false},
      {"api.example.org", "api.example", false},
      {"*.example", "api.example", false},  // "*" only alone
      {"", "api.example", false},
      {"10.0.0.0/8", "10.1.2.3", true},
      {"10.1.2.3", "10.1.2.3", true},
      {"10.0.0.0/8", "11.1.2.3", false},
      {"2001:db8::/32", "[2001:db8::5]", true},
      {"2001:db8::/32", "[2001:db9::5]", false},
      {"10.0.0.0/8", "ten.example", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(noProxyMatches(c.list, c.host), c.bypass) << c.list << " / " << c.host;
  }
}

TEST(ProxyRoute, TheEnvironmentAsLibcurlReadsIt) {
  using Variables = std::map<std::string, std::string>;
  const struct {
    const char* name;
    Variables variables;
    std::optional<std::string> system;
    std::string route;  // url | address | source, or "direct"
  } cases[] = {
      {"nothing set", {}, std::nullopt, "direct"},
      {"lower case first",
       {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}},
       std::nullopt,
       "http://a:1 | a:1 | https_proxy"},
      {"empty counts as unset",
       {{"https_proxy", ""}, {"HTTPS_PROXY", "http://b:2"}},
       std::nullopt,
       "http://b:2 | b:2 | HTTPS_PROXY"},
      {"all_proxy last",
       {{"ALL_PROXY", "socks5h://s"}},
       std::nullopt,
       "socks5h://s | s:1080 | ALL_PROXY"},
      {"http_proxy is not for https", {{"http_proxy", "http://h:3"}}, std::nullopt, "direct"},
      {"no scheme, no port",
       {{"HTTPS_PROXY", "proxy.corp"}},
       std::nullopt,
       "proxy.corp | proxy.corp:1080 | HTTPS_PROXY"},
      {"https proxy's port",
       {{"HTTPS_PROXY", "https://proxy.corp"}},
       std::nullopt,
       "https://proxy.corp | proxy.corp:443 | HTTPS_PROXY"},
      {"credentials stay out of the address",
       {{"HTTPS_PROXY", "http://u:p@[::1]:8"}},
       std::nullopt,
       "http://u:p@[::1]:8 | [::1]:8 | HTTPS_PROXY"},
      {"no_proxy lists the host",
       {{"HTTPS_PROXY", "http://a:1"}, {"no_proxy", "example"}},
       std::nullopt,
       "direct"},
      {"lower-case no_proxy wins",
       {{"HTTPS_PROXY", "http://a:1"}, {"no_proxy", "other"}, {"NO_PROXY", "example"}},
       std::nullopt,
       "http://a:1 | a:1 | HTTPS_PROXY"},
      {"the system's proxy first",
       {{"HTTPS_PROXY", "http://a:1"}},
       "http://sys:3128",
       "http://sys:3128 | sys:3128 | the system's proxy settings"},
      {"the system says direct", {{"HTTPS_PROXY", "http://a:1"}}, "", "direct"},
  };
  for (const auto& c : cases) {
    const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
      const auto it = c.variables.find(name);
      return it == c.variables.end() ? std::nullopt : std::optional(it->second);
    };
    const auto route = proxyRouteFor("api.example", false, c.system, lookup);
    EXPECT_EQ(route ? route->url + " | " + route->address + " | " + route->source : "direct",
              c.route)
        << c.name;
    EXPECT_FALSE(proxyRouteFor("api.example", true, c.system, lookup)) << "loopback: " << c.name;
  }
}

TEST(ProxyRoute, TunnelAnswersAreToldApart) {
  ProxyRoute route;
  route.url = "https://proxy.corp";
  route.scheme = "https";
  route.address = "proxy.corp:443";
  route.source = "https_proxy";
  const std::string proxy =
      "the proxy at proxy.corp:443, set in the environment variable https_proxy";
  const struct {
    long status;
    std::string message;
  } cases[] = {
      {403, "The proxy refused to connect to api.example:443: HTTP 403 from " + proxy +
                ". Ask whoever runs the proxy to allow it."},
      {502, "The proxy could not reach api.example:443: HTTP 502 from " + proxy +
                ". Check the network, or ask whoever runs the proxy."},
      {407, "The proxy wants a user name and password: HTTP 407 from " + proxy +
                ". Write them into that setting as https://user:password@host:port, with @, : "
                "and / in them as %40, %3A and %2F."},
  };
  for (const auto& c : cases) {
    ProxyFailure failure;
    failure.kind = ProxyFailure::Kind::kTunnel;
    failure.connectStatus = c.status;
    failure.target = "api.example:443";
    EXPECT_EQ(proxyFailureMessage(route, failure), c.message);
  }
}

TEST(ProxyRoute, AFailureNeverShowsTheProxysPassword) {
  ProxyRoute route;
  route.url = "http://user:hunter2@proxy.corp:3128";
  route.address = "proxy.corp:3128";
  route.source = "HTTPS_PROXY";
  route.hasCredentials = true;
  ProxyFailure failure;
  failure.clientText = "Unsupported proxy scheme for 'http://user:hunter2@proxy.corp:3128'.";
  EXPECT_EQ(proxyFailureMessage(route, failure),
            "Unsupported proxy scheme for '[proxy setting]', on the way through the proxy at "
            "proxy.corp:3128, set in the environment variable HTTPS_PROXY.");
}

}  // namespace
}  // namespace vantorel
