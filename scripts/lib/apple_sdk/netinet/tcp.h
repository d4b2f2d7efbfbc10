// Stand-in: Linux's <netinet/tcp.h> with Apple's TCP_CONNECTION_INFO and the counters of
// struct tcp_connection_info that the helper reads (u_int64_t each in Apple's header).
#pragma once
#include_next <netinet/tcp.h>
#include <stdint.h>
#define TCP_CONNECTION_INFO 0x106
struct tcp_connection_info {
  uint8_t tcpi_state;
  uint64_t tcpi_txpackets;
  uint64_t tcpi_txbytes;
  uint64_t tcpi_txretransmitbytes;
  uint64_t tcpi_rxpackets;
  uint64_t tcpi_rxbytes;
};
