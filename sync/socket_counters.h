// Bytes that have moved on a TCP connection, as the kernel counts them.
#pragma once

#include <cstdint>
#include <optional>

namespace vantorel {

// A count for the TCP socket `fd` that grows whenever its connection makes progress either
// way: bytes received plus bytes of ours that went out (Linux: acknowledged by the peer;
// macOS: sent, retransmissions not counted twice). Response heads and TLS records count
// like body bytes. nullopt when `fd` is no TCP socket, or when this system keeps no such
// count. Any thread; it only reads the socket's state.
//
// Without a count (nullopt), the no-progress time-out sees only libcurl's own figures: body
// bytes up and down, and response header lines once each is complete. Those miss a TLS
// handshake in progress, a header line or TLS record that arrives a few bytes at a time,
// and the peer's acknowledgements of an upload that it reads slowly. Such a peer is then
// cut off after the idle time-out although bytes still move.
std::optional<std::uint64_t> socketProgressBytes(int fd);

}  // namespace vantorel
