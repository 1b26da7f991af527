// Loopback helpers for socket tests: an owned descriptor, a listener on an
// ephemeral port whose connections the test accepts itself (a connect
// completes in the kernel's queue before accept, so no listener thread is
// needed and nothing races), and a connected endpoint/stream fixture.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string_view>
#include <vector>

#include "transport/zc_socket.h"
#include "transport/zc_socket_stream.h"

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept;
    int get() const { return fd_; }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

class Listener {
public:
    // Listens on 127.0.0.1 (or ::1 for AF_INET6) on an ephemeral port.
    explicit Listener(int backlog = 16, int family = AF_INET);
    bool ok() const { return fd_.get() >= 0; }
    int port() const { return port_; }
    // The next pending connection, waiting up to `ms`; -1 if none came.
    Fd accept(int ms = 5000);
    void stop() { fd_.reset(); }

private:
    Fd fd_;
    int port_ = 0;
};

// A port that refuses connections: bound for as long as the object lives,
// so no one else takes it, but never listening.
class RefusingPort {
public:
    RefusingPort();
    int port() const { return port_; }

private:
    Fd fd_;
    int port_ = 0;
};

// Fills the accept queue of `listener` (created with backlog 0 and never
// accepting) until a further connect no longer completes. False when the
// machine completes connects regardless. `held` keeps the queued clients.
bool fill_backlog(const Listener& listener, std::vector<Fd>& held);

sockaddr_in loopback4(int port);

double seconds_since(std::chrono::steady_clock::time_point start);

// Peer-side actions on an accepted descriptor.
void peer_send(int fd, std::string_view bytes);
void peer_reset(Fd& fd);  // closes with an RST instead of a FIN
// Waits up to 5 s for end of stream on `fd` (discarding data): true on EOF.
bool peer_sees_eof(int fd);

// A connected endpoint and a stream bound to it; `peer` is the server side.
class LoopbackTest : public ::testing::Test {
protected:
    void open(int timeout_seconds);
    void close_peer() { peer.reset(); }

    Listener listener;
    ZCSocket sock;
    ZCSocketStream stream;
    Fd peer;
};
