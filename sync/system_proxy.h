// The proxy that the system's own network settings name for a request.
#pragma once

#include <optional>
#include <string>

namespace vantorel {

// The proxy for a request to `url` (an http or https URL that libcurl accepted), as the
// system's settings decide it:
//   nullopt            the system leaves it to the environment (https_proxy, ALL_PROXY,
//                      NO_PROXY and the rest, read by proxyRouteFor);
//   an empty string    connect directly, whatever the environment says;
//   "http://host:port" go through that HTTP proxy (CONNECT for https).
// Linux and other systems: always nullopt. macOS: the proxy that System Settings gives for
// the URL (the "Secure web proxy" for https, with its bypass list and "Exclude simple
// hostnames"), as CFNetwork evaluates those settings for this URL; automatic
// configuration (PAC) and SOCKS proxies are not followed and give nullopt. The caller
// never asks for a loopback endpoint: loopback bypasses every proxy. May block briefly;
// any thread.
std::optional<std::string> systemProxyFor(const std::string& url);

}  // namespace vantorel
