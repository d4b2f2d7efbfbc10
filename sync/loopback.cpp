// The loopback rule: the spellings of this machine's names and addresses.
#include "sync/loopback.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/text.h"

namespace vantorel {
namespace {

// One part of an IPv4 address in the classic parser's forms: decimal, octal after a leading
// 0, hexadecimal after 0x.
std::optional<std::uint64_t> addressPart(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int base = 10;
  if (part.size() > 1 && part[0] == '0' && asciiLower(part[1]) == 'x') {
    base = 16;
    part.remove_prefix(2);
    if (part.empty()) return std::uint64_t{0};  // "0x" alone reads as 0
  } else if (part.size() > 1 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : part) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && asciiLower(c) >= 'a' && asciiLower(c) <= 'f')
      digit = asciiLower(c) - 'a' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The address that an IPv4 text of one to four parts stands for; the last part fills the
// bytes that the others leave ("127.1" is 127.0.0.1).
std::optional<std::uint32_t> ipv4Address(std::string_view text) {
  std::array<std::uint64_t, 4> parts{};
  std::size_t count = 0;
  while (true) {
    if (count == parts.size()) return std::nullopt;
    const std::size_t dot = text.find('.');
    const auto part = addressPart(text.substr(0, dot));
    if (!part) return std::nullopt;
    parts[count++] = *part;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 255) return std::nullopt;
    address |= parts[i] << (8 * (3 - i));
  }
  const std::uint64_t room = count == 1 ? 0xFFFFFFFFu : (std::uint64_t{1} << (8 * (5 - count))) - 1;
  if (parts[count - 1] > room) return std::nullopt;
  return static_cast<std::uint32_t>(address | parts[count - 1]);
}

bool isLoopbackIpv6(std::string_view literal) {
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET6, std::string(literal).c_str(), bytes.data()) != 1) return false;
  const bool zeroTen =
      std::all_of(bytes.begin(), bytes.begin() + 10, [](auto b) { return b == 0; });
  if (!zeroTen) return false;
  const bool oneOnly = bytes[10] == 0 && bytes[11] == 0 && bytes[12] == 0 && bytes[13] == 0 &&
                       bytes[14] == 0 && bytes[15] == 1;
  const bool mappedLoopback = bytes[10] == 0xFF && bytes[11] == 0xFF && bytes[12] == 127;
  return oneOnly || mappedLoopback;
}

}  // namespace

std::string comparableHost(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return asciiLowercase(host);
}

LocalHost localHostOf(std::string_view host) {
  if (host == "localhost" || host == "127.0.0.1") return LocalHost::kPlainSpelling;
  return namesThisMachine(host) ? LocalHost::kOtherSpelling : LocalHost::kElsewhere;
}

bool namesThisMachine(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return isLoopbackIpv6(host.substr(1, host.size() - 2));
  }
  const std::string name = comparableHost(host);
  if (name == "localhost") return true;
  const auto address = ipv4Address(name);
  return address && (*address >> 24) == 127;
}

}  // namespace vantorel
