// The proxy choice from the environment (as libcurl reads it) and the words for a failure
// on the way through a proxy.
#include "sync/proxy_route.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include "base/text.h"
#include "sync/curl_url.h"
#include "sync/loopback.h"

namespace vantorel {
namespace {

// The address bytes of an IPv4 or IPv6 text: 4 or 16 of them, or none.
struct Address {
  std::array<unsigned char, 16> bytes{};
  std::size_t size = 0;
};

Address addressOf(const std::string& text) {
  Address address;
  if (inet_pton(AF_INET, text.c_str(), address.bytes.data()) == 1) {
    address.size = 4;
  } else if (inet_pton(AF_INET6, text.c_str(), address.bytes.data()) == 1) {
    address.size = 16;
  }
  return address;
}

// True when `host` lies in `entry`, an address with an optional "/bits".
bool inRange(const Address& host, std::string_view entry) {
  const std::size_t slash = entry.find('/');
  const Address network = addressOf(std::string(entry.substr(0, slash)));
  if (network.size != host.size) return false;
  std::size_t bits = host.size * 8;
  if (slash != std::string_view::npos) {
    const std::string digits(entry.substr(slash + 1));
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    bits = std::min<std::size_t>(std::stoul(digits), bits);
  }
  for (std::size_t i = 0; i < bits; ++i) {
    const unsigned mask = 0x80u >> (i % 8);
    if ((host.bytes[i / 8] & mask) != (network.bytes[i / 8] & mask)) return false;
  }
  return true;
}

bool nameMatches(const std::string& host, std::string entry) {
  if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
  if (!entry.empty() && entry.back() == '.') entry.pop_back();
  if (entry.empty()) return false;
  if (host == entry) return true;
  return host.size() > entry.size() && host.ends_with(entry) &&
         host[host.size() - entry.size() - 1] == '.';
}

// The route for a proxy setting `text`, read as libcurl reads it (no scheme means http; no
// port means 443 for an https proxy and 1080 otherwise).
ProxyRoute routeFor(const std::string& text, std::string source) {
  ProxyRoute route;
  route.url = text;
  route.source = std::move(source);
  route.scheme = "http";
  // libcurl reads a proxy without a scheme as http://, where its URL parser would assume
  // https://.
  const bool schemeless = text.find("://") == std::string::npos;
  const CurlUrl url = parseCurlUrl(schemeless ? "http://" + text : text, CURLU_NON_SUPPORT_SCHEME);
  if (!url) {
    route.address = "(unreadable)";
    return route;
  }
  route.scheme = asciiLowercase(urlPart(url.get(), CURLUPART_SCHEME).value_or("http"));
  route.hasCredentials = urlPart(url.get(), CURLUPART_USER).has_value();
  const std::string port =
      urlPart(url.get(), CURLUPART_PORT).value_or(route.scheme == "https" ? "443" : "1080");
  route.address = urlPart(url.get(), CURLUPART_HOST).value_or("") + ":" + port;
  return route;
}

// "the environment variable HTTPS_PROXY" or "the system's proxy settings".
std::string whereSet(const ProxyRoute& route) {
  return route.source == kSystemProxySource ? route.source
                                            : "the environment variable " + route.source;
}

// The client's text with the proxy setting, which may hold a password, taken out.
std::string withoutSetting(std::string text, const ProxyRoute& route) {
  if (route.url.empty()) return text;
  for (std::size_t at = text.find(route.url); at != std::string::npos;
       at = text.find(route.url, at)) {
    text.replace(at, route.url.size(), "[proxy setting]");
  }
  return text;
}

}  // namespace

bool noProxyMatches(std::string_view noProxy, std::string_view host) {
  const std::size_t first = noProxy.find_first_not_of(" \t");
  const std::size_t last = noProxy.find_last_not_of(" \t");
  if (first == std::string_view::npos) return false;
  if (noProxy.substr(first, last - first + 1) == "*") return true;
  const std::string name = comparableHost(host);
  const Address address = addressOf(name);
  std::size_t at = 0;
  while (at < noProxy.size()) {
    const std::size_t end = std::min(noProxy.find_first_of(", \t", at), noProxy.size());
    const std::string entry = asciiLowercase(noProxy.substr(at, end - at));
    at = end + 1;
    if (entry.empty()) continue;
    if (address.size != 0 ? inRange(address, entry) : nameMatches(name, entry)) return true;
  }
  return false;
}

std::optional<ProxyRoute> proxyRouteFor(std::string_view host, bool loopback,
                                        const std::optional<std::string>& systemProxy,
                                        const EnvironmentLookup& environment) {
  if (loopback) return std::nullopt;
  if (systemProxy) {
    if (systemProxy->empty()) return std::nullopt;
    return routeFor(*systemProxy, std::string(kSystemProxySource));
  }
  const auto set = [&](const char* name) -> std::optional<std::string> {
    auto value = environment(name);
    return value && !value->empty() ? value : std::nullopt;
  };
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const auto list = set(name)) {
      if (noProxyMatches(*list, host)) return std::nullopt;
      break;
    }
  }
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    if (const auto proxy = set(name)) return routeFor(*proxy, name);
  }
  return std::nullopt;
}

std::string proxyFailureMessage(const ProxyRoute& route, const ProxyFailure& failure) {
  const std::string proxy = "the proxy at " + route.address + ", set in " + whereSet(route);
  const std::string status = "HTTP " + std::to_string(failure.connectStatus);
  std::string clientText = withoutSetting(failure.clientText, route);
  if (!clientText.empty() && clientText.back() == '.') clientText.pop_back();
  switch (failure.kind) {
    case ProxyFailure::Kind::kLookup:
      return "Could not look up the host of " + proxy +
             ". Check that setting and the network's name server.";
    case ProxyFailure::Kind::kConnect:
      return "Could not connect to " + proxy +
             ": nothing answers there. Check that the proxy is running and that the setting "
             "names its host and port.";
    case ProxyFailure::Kind::kTunnel:
      if (failure.connectStatus == 407 || failure.connectStatus == 401) {
        return route.hasCredentials
                   ? "The proxy refused its user name and password: " + status + " from " + proxy +
                         ". Check them in that setting."
                   : "The proxy wants a user name and password: " + status + " from " + proxy +
                         ". Write them into that setting as " + route.scheme +
                         "://user:password@host:port, with @, : and / in them as %40, %3A and "
                         "%2F.";
      }
      if (failure.connectStatus >= 500) {
        return "The proxy could not reach " + failure.target + ": " + status + " from " + proxy +
               ". Check the network, or ask whoever runs the proxy.";
      }
      return "The proxy refused to connect to " + failure.target + ": " + status + " from " +
             proxy + ". Ask whoever runs the proxy to allow it.";
    case ProxyFailure::Kind::kProxyTls:
      return "Could not speak TLS with " + proxy + " as https://: " + clientText +
             ". For a plain HTTP proxy, write http:// in that setting.";
    case ProxyFailure::Kind::kOther:
      break;
  }
  return clientText + ", on the way through " + proxy + ".";
}

}  // namespace vantorel
