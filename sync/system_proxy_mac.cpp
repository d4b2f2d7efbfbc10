// The system proxy on macOS, from System Settings through CFNetwork. Built on Apple systems
// only; written from Apple's CFProxySupport documentation and not compiled or run on Linux.
#include "sync/system_proxy.h"

#include <CFNetwork/CFNetwork.h>
#include <CoreFoundation/CoreFoundation.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace vantorel {
namespace {

struct CfReleaser {
  void operator()(CFTypeRef ref) const noexcept { CFRelease(ref); }
};
// Owns one reference of a Core Foundation object from a Copy or Create function.
template <typename Ref>
using CfOwned = std::unique_ptr<std::remove_pointer_t<Ref>, CfReleaser>;

std::optional<std::string> utf8(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
  const auto text = static_cast<CFStringRef>(value);
  std::vector<char> buffer(static_cast<std::size_t>(CFStringGetMaximumSizeForEncoding(
                               CFStringGetLength(text), kCFStringEncodingUTF8)) +
                           1);
  if (!CFStringGetCString(text, buffer.data(), static_cast<CFIndex>(buffer.size()),
                          kCFStringEncodingUTF8)) {
    return std::nullopt;
  }
  return std::string(buffer.data());
}

std::optional<int> integer(CFTypeRef value) {
  int out = 0;
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &out)) {
    return std::nullopt;
  }
  return out;
}

// libcurl's form of one proxy entry of CFNetworkCopyProxiesForURL's answer.
std::optional<std::string> curlProxy(CFDictionaryRef entry) {
  const auto type = static_cast<CFStringRef>(CFDictionaryGetValue(entry, kCFProxyTypeKey));
  if (type == nullptr) return std::nullopt;
  if (CFEqual(type, kCFProxyTypeNone)) return std::string();
  if (!CFEqual(type, kCFProxyTypeHTTPS) && !CFEqual(type, kCFProxyTypeHTTP)) {
    return std::nullopt;  // PAC or SOCKS: not followed
  }
  const auto host = utf8(CFDictionaryGetValue(entry, kCFProxyHostNameKey));
  const auto port = integer(CFDictionaryGetValue(entry, kCFProxyPortNumberKey));
  if (!host || host->empty() || !port || *port <= 0 || *port > 65535) return std::nullopt;
  // System Settings' "Secure web proxy" is reached in plain HTTP and tunnels with CONNECT.
  const bool ipv6 = host->find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + *host + "]" : *host) + ":" + std::to_string(*port);
}

}  // namespace

std::optional<std::string> systemProxyFor(const std::string& url) {
  const CfOwned<CFDictionaryRef> settings(CFNetworkCopySystemProxySettings());
  if (!settings) return std::nullopt;
  const CfOwned<CFURLRef> target(
      CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(url.data()),
                           static_cast<CFIndex>(url.size()), kCFStringEncodingUTF8, nullptr));
  if (!target) return std::nullopt;
  // CFNetwork applies HTTPSEnable, HTTPSProxy and HTTPSPort, the exceptions list and
  // ExcludeSimpleHostnames for this URL; the first entry is the one to try.
  const CfOwned<CFArrayRef> proxies(CFNetworkCopyProxiesForURL(target.get(), settings.get()));
  if (!proxies || CFArrayGetCount(proxies.get()) == 0) return std::nullopt;
  const auto first = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(proxies.get(), 0));
  if (first == nullptr || CFGetTypeID(first) != CFDictionaryGetTypeID()) return std::nullopt;
  return curlProxy(static_cast<CFDictionaryRef>(first));
}

}  // namespace vantorel
