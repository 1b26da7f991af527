// Plain POSIX socket helpers for the simulator: the listener and the raw
// single-byte exchanges of the gateway handshakes, which bypass the blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zcsim::net {

// Binds and listens; 0 and the descriptor, or an errno value.
int listen_on(const std::string& bind, uint16_t port, int& fd_out);
// The local port of a bound socket (0 on failure).
uint16_t local_port(int fd);
// Sends each write at once: replies are whole messages, and holding back
// their last segment until the client acknowledges the earlier ones (Nagle's
// rule meeting delayed acknowledgements) stalls a reply by milliseconds.
void send_without_delay(int fd);
// Every byte or -1 (signals suppressed: a vanished client is a failure).
int send_all(int fd, const void* data, size_t length);
// Exactly `length` bytes or -1 (also when the peer closed).
int recv_exact(int fd, void* buffer, size_t length);

}  // namespace zcsim::net
