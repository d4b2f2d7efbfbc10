// Whether a host, as written in a URL, names this machine.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// `host` (a URL's host as written) as hosts are compared: without the brackets around an
// IPv6 literal, without one trailing dot, in ASCII lowercase.
std::string comparableHost(std::string_view host);

// How a URL's host names this machine, if it does.
enum class LocalHost {
  kElsewhere,      // another machine, or a name that the resolver decides
  kPlainSpelling,  // exactly "localhost" or "127.0.0.1": the hosts that may take plain http
  kOtherSpelling,  // this machine, written another way (see namesThisMachine)
};

// The one table behind both rules: which hosts may take plain http (kPlainSpelling only)
// and which requests never go through a proxy (every spelling of this machine).
LocalHost localHostOf(std::string_view host);

// True when `host` (a URL's host as written: a name, an IPv4 address, or an IPv6 literal in
// brackets) names this machine, however it is spelled:
//   localhost             in any ASCII case, with or without one trailing dot;
//   an IPv4 address       in 127.0.0.0/8, in any form an address parser accepts (127.0.0.1,
//                         127.1, 0x7f.0.0.1, 2130706433), with or without one trailing dot;
//   an IPv6 literal       ::1 in any of its spellings, or an IPv4-mapped address
//                         (::ffff:127.0.0.1, ::ffff:7f00:1) of the range above.
// Names such as "api.localhost" are not included: the system's resolver
// may send them elsewhere.
bool namesThisMachine(std::string_view host);

}  // namespace vantorel
