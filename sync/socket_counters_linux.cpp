// Linux socket byte counters, from TCP_INFO.
#include "sync/socket_counters.h"

#include <linux/tcp.h>  // struct tcp_info with the byte counters (glibc's lacks them)
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace vantorel {

std::optional<std::uint64_t> socketProgressBytes(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
  // Kernels before 4.1 fill a shorter record that ends before these counters.
  constexpr std::size_t needed =
      std::max(offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked,
               offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received);
  if (length < needed) return std::nullopt;
  return info.tcpi_bytes_received + info.tcpi_bytes_acked;
}

}  // namespace vantorel
