/*
 * Implements the loopback helpers. Fd closes the descriptor it owns. Listener and RefusingPort
 * each bind an ephemeral loopback port, but only the listener calls listen. The free functions act
 * as the peer side of a connection. fill_backlog uses non-blocking connects to find the point
 * where a listener's full queue stops completing handshakes. LoopbackTest::open connects the
 * endpoint, accepts the server side and then binds the stream.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Fd& Fd::operator=(Fd&& o) noexcept {
    if (this != &o) {
        // reset closes whatever this object held before taking o's descriptor. The self-move check
        // stops it from closing the very descriptor it would take.
        reset(o.fd_);
        o.fd_ = -1;
    }
    return *this;
}

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

sockaddr_in loopback4(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

namespace {

// Binds `fd` to the loopback address of `family` on an ephemeral port and
// returns the port, or -1.
int bind_loopback(int fd, int family) {
    sockaddr_storage ss{};
    socklen_t len;
    if (family == AF_INET6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_loopback;
        len = sizeof *a6;
    } else {
        auto a4 = loopback4(0);
        std::memcpy(&ss, &a4, sizeof a4);
        len = sizeof a4;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) return -1;
    // bind asked for port 0, so getsockname reads back the port the kernel picked.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
    return family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                              : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

}  // namespace

Listener::Listener(int backlog, int family) {
    Fd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // On any failure fd_ stays -1 and port_ stays 0, so ok() reports false.
    if (fd.get() < 0) return;
    int port = bind_loopback(fd.get(), family);
    if (port < 0 || ::listen(fd.get(), backlog) != 0) return;
    port_ = port;
    fd_ = std::move(fd);
}

Fd Listener::accept(int ms) {
    pollfd p{fd_.get(), POLLIN, 0};
    // A poll timeout or error gives an empty Fd rather than blocking in accept.
    if (fd_.get() < 0 || ::poll(&p, 1, ms) <= 0) return Fd();
    return Fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

RefusingPort::RefusingPort() {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays bound but is never listened on, so connects to it are refused.
    int port = fd.get() < 0 ? -1 : bind_loopback(fd.get(), AF_INET);
    if (port < 0) return;
    port_ = port;
    fd_ = std::move(fd);
}

namespace {

// 1 connected, 0 still pending after `ms`, -1 failed.
int raw_connect(const Listener& listener, int ms, Fd& out) {
    // Non-blocking, so connect returns EINPROGRESS instead of waiting for the handshake to finish.
    out.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in a = loopback4(listener.port());
    if (::connect(out.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return 1;
    if (errno != EINPROGRESS) return -1;
    pollfd p{out.get(), POLLOUT, 0};
    if (::poll(&p, 1, ms) == 0) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(out.get(), SOL_SOCKET, SO_ERROR, &err, &len);
    return err == 0 ? 1 : -1;
}

}  // namespace

bool fill_backlog(const Listener& listener, std::vector<Fd>& held) {
    // After 64 completed connects the machine is taken to accept past a full backlog.
    for (int i = 0; i < 64; ++i) {
        Fd client;
        int rc = raw_connect(listener, 300, client);
        // A connect still pending after 300 ms means the queue is full.
        if (rc == 0) return true;
        if (rc < 0) return false;
        // Each completed client is kept open so its slot in the queue stays taken.
        held.push_back(std::move(client));
    }
    return false;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void peer_send(int fd, std::string_view bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
              ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

void peer_reset(Fd& fd) {
    // Linger on with a zero timeout makes close send an RST and drop unsent data.
    linger l{1, 0};
    ASSERT_EQ(0, ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &l, sizeof l));
    fd.reset();
}

bool peer_sees_eof(int fd) {
    auto start = std::chrono::steady_clock::now();
    char buf[256];
    while (seconds_since(start) < 5) {
        pollfd p{fd, POLLIN, 0};
        // A poll timeout loops back to recheck the 5 s deadline.
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return true;
        // Received data is discarded. EAGAIN and EINTR retry, while any other error counts as no
        // EOF.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    return false;
}

void LoopbackTest::open(int timeout_seconds) {
    ASSERT_TRUE(listener.ok());
    sock.timeout = timeout_seconds;
    // The connection completes in the listener's queue, so accepting afterwards needs no thread.
    ASSERT_EQ(0, sock.connect("127.0.0.1", listener.port(), 5000));
    peer = listener.accept();
    ASSERT_GE(peer.get(), 0);
    stream.bind(&sock);
}
