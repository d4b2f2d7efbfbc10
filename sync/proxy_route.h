// Which proxy a request goes through, decided here rather than inside libcurl, so that a
// failure on the way can name the proxy.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// ProxyRoute::source for a proxy that the system's own network settings name.
inline constexpr std::string_view kSystemProxySource = "the system's proxy settings";

// A proxy that a request goes through.
struct ProxyRoute {
  std::string url;      // as set, credentials included: for libcurl only, never shown
  std::string scheme;   // "http" when the setting names none
  std::string address;  // "host:port" as shown in messages; never the credentials
  std::string source;   // where it was set: "HTTPS_PROXY", "all_proxy" or kSystemProxySource
  bool hasCredentials = false;
};

// Looks up an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// The proxy for an https request to `host` (as written in the URL; an IPv6 literal in
// brackets), as libcurl itself would read the environment: https_proxy, HTTPS_PROXY,
// all_proxy, ALL_PROXY, the first that is set and not empty, unless no_proxy (or NO_PROXY)
// lists the host. `systemProxy` is the system settings' word (systemProxyFor), which
// takes the place of the environment where it has one: an empty text means direct.
// nullopt: connect directly. A host that names this machine never gets a proxy.
std::optional<ProxyRoute> proxyRouteFor(std::string_view host, bool loopback,
                                        const std::optional<std::string>& systemProxy,
                                        const EnvironmentLookup& environment);

// True when `host` matches an entry of a no_proxy list, as libcurl matches it: "*" alone
// matches everything; a name matches itself and its subdomains (a leading "." in the entry
// changes nothing), in any case; an IP address matches itself or a CIDR range ("10.0.0.0/8").
bool noProxyMatches(std::string_view noProxy, std::string_view host);

// What went wrong in a transfer through a proxy, as the HTTP client saw it.
struct ProxyFailure {
  enum class Kind {
    kLookup,    // the proxy's name could not be resolved
    kConnect,   // nothing answered at the proxy's address
    kTunnel,    // the proxy answered CONNECT with a status other than 2xx
    kProxyTls,  // TLS with the proxy itself failed before any tunnel
    kOther,     // anything else, on the way through the proxy
  };
  Kind kind = Kind::kOther;
  long connectStatus = 0;  // the proxy's answer to CONNECT, for kTunnel
  std::string target;      // "host:port" that the tunnel was for
  std::string clientText;  // the HTTP client's own description
};

// The message for `failure` through `route`: it names the proxy's address and the setting
// it came from, and says what to do. Never holds the proxy's credentials.
std::string proxyFailureMessage(const ProxyRoute& route, const ProxyFailure& failure);

}  // namespace vantorel
