// macOS socket byte counters, from TCP_CONNECTION_INFO. Built on Apple systems only; written
// from Apple's documentation of struct tcp_connection_info and not compiled or run on Linux.
#include "sync/socket_counters.h"

#include <netinet/in.h>
#include <netinet/tcp.h>  // TCP_CONNECTION_INFO, struct tcp_connection_info (macOS 10.11+)
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace vantorel {

std::optional<std::uint64_t> socketProgressBytes(int fd) {
  tcp_connection_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_CONNECTION_INFO, &info, &length) != 0) {
    return std::nullopt;
  }
  // A record shorter than the SDK's must still hold the three counters.
  constexpr std::size_t needed = std::max(
      {offsetof(tcp_connection_info, tcpi_txbytes) + sizeof info.tcpi_txbytes,
       offsetof(tcp_connection_info, tcpi_txretransmitbytes) + sizeof info.tcpi_txretransmitbytes,
       offsetof(tcp_connection_info, tcpi_rxbytes) + sizeof info.tcpi_rxbytes});
  if (length < needed) return std::nullopt;
  // A retransmitted segment is in tcpi_txbytes again, yet nothing new moved.
  return info.tcpi_rxbytes + info.tcpi_txbytes - info.tcpi_txretransmitbytes;
}

}  // namespace vantorel
