/*
 * These are IPv4 TCP helpers. listen_on parses a dotted address, then opens, binds and listens on
 * a close-on-exec socket with a backlog of 64. send_all and recv_exact loop over partial transfers
 * and retry calls interrupted by signals, so callers see either the whole length or -1.
 */
#include "sim/zc_sim_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zcsim::net {

int listen_on(const std::string& bind, uint16_t port, int& fd_out) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only a numeric IPv4 address is accepted. A host name gives EINVAL before any socket is made.
    if (inet_pton(AF_INET, bind.c_str(), &addr.sin_addr) != 1) return EINVAL;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 64) != 0) {
        // errno is saved first because close() may overwrite it.
        int err = errno;
        ::close(fd);
        return err;
    }
    fd_out = fd;
    return 0;
}

void send_without_delay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

uint16_t local_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // After binding to port 0 this reads the port the kernel chose.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

int send_all(int fd, const void* data, size_t length) {
    auto p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // For recv, a result of 0 means the peer closed; both helpers treat 0 as a failure rather
        // than looping forever.
        if (n <= 0) return -1;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

int recv_exact(int fd, void* buffer, size_t length) {
    auto p = static_cast<char*>(buffer);
    while (length > 0) {
        ssize_t n = ::recv(fd, p, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace zcsim::net
