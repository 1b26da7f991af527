// ZCSocket: the TCP endpoint of one connection, a plain structure embedded
// in it. BSD sockets; no operation throws and none locks (one thread at a
// time uses an endpoint).
//
// Results of the socket-level operations:
//    0  success
//   -1  error (also: operation on an endpoint that is not connected)
//   -2  timeout
//   -3  connection closed by the peer
// connect() adds positive codes of its own:
//   errno (ECONNREFUSED, ENETUNREACH, ...)  the last address tried failed so
//   ZC_RESOLVE_ERROR_BASE - eai (> 11000)    getaddrinfo failed with EAI_* eai;
//                                            kept apart from -1/-2/-3 because
//                                            the EAI_* codes are negative here
//
// Timeouts: `timeout` is in seconds. 0 (or a negative value, which is
// treated the same way) gives a blocking socket that never waits with a
// limit; a positive value gives a non-blocking socket whose every wait for
// readiness lasts at most that long. Waits interrupted by a signal resume
// with the time left.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

struct ZCSocket {
    int fd = -1;                       // socket handle; -1 when not connected
    uint32_t port = 0;                 // peer port, stored by a successful connect
    int32_t timeout = 0;               // I/O timeout in seconds; 0 = blocking
    uint32_t address_length = 0;       // length of peer_address in use
    sockaddr_storage peer_address{};   // the address that connected

    ZCSocket() = default;
    ~ZCSocket();                       // closes an open socket
    ZCSocket(const ZCSocket&) = delete;  // the handle has exactly one owner
    ZCSocket& operator=(const ZCSocket&) = delete;

    // Closes any open socket, resolves `host` (any family, stream sockets)
    // and tries each address in order, each for at most connect_timeout_ms
    // (a negative value counts as 0). Returns 0, -1, -2 or a positive code
    // (see above): the result of the last address tried.
    int connect(const char* host, int port, int connect_timeout_ms);
    // Sends every byte: 0, -1, -2 or -3. Never raises SIGPIPE.
    int send_all(const void* data, size_t length);
    // One receive of up to `length` bytes, waiting up to `timeout` when
    // nothing is there yet: 0 (length = count), -1, -2 or -3 (length = 0).
    // A length of 0 or less returns 0 at once with length 0.
    int receive(void* buffer, int& length);
    // 1 when data can be read within `ms` milliseconds, else 0 (also for no
    // socket, a closed peer or a failure). Never consumes data.
    int wait_readable(int ms);
    // True when there is no socket or the peer has closed or reset the
    // connection; never waits and never consumes data.
    bool probe_closed();
    // Shuts down both directions and closes; fd becomes -1.
    void close();

    // Raw helpers for the socket stream. Both wait like receive().
    // recv_once: one recv() of up to `length` bytes with `flags` (MSG_PEEK):
    // 0 (got = count > 0), -1, -2 or -3.
    int recv_once(void* buffer, size_t length, int flags, size_t& got);
    // The next byte without consuming it: 0 (byte set), -1, -2 or -3.
    int peek_once(uint8_t& byte);

private:
    int wait_ready(short events);
    int try_address(const struct addrinfo& ai, int connect_timeout_ms);
};
