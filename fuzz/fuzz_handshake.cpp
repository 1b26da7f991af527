// Arbitrary bytes play the server's side of a connection: the handshake
// (greeting or gateway bytes), the login reply and the reply to one
// command (zc2_get_system_time). The client must return a code, never
// crash, leak or wait past its timeout.
//
// Input: one flag byte, then the bytes each accepted connection receives,
// connection by connection, separated by FE ED FA CE (a silent server or a
// failed `wall` exchange makes the client connect again). The connection
// opens its own TCP socket, so the server side is a loopback listener rather
// than a socketpair. Each connection gets its bytes at once and then an end
// of stream, so no wait of the client lasts: an empty input reads as a
// silent server without its 500 ms wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "zcapi4.h"

namespace {

using Bytes = std::vector<uint8_t>;
const uint8_t kSeparator[4] = {0xFE, 0xED, 0xFA, 0xCE};

int listener_port(int& fd) {
    static int listen_fd = -1;
    static int port = 0;
    if (listen_fd < 0) {
        listen_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_fd, 16);
        ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::fcntl(listen_fd, F_SETFL, O_NONBLOCK);
        port = ntohs(a.sin_port);
    }
    fd = listen_fd;
    return port;
}

std::vector<Bytes> split(const uint8_t* data, size_t size) {
    std::vector<Bytes> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (i + 4 <= size && std::memcmp(data + i, kSeparator, 4) == 0) {
            parts.emplace_back();
            i += 3;
            continue;
        }
        parts.back().push_back(data[i]);
    }
    return parts;
}

struct Conn {
    int fd;
    Bytes out;
    size_t sent = 0;
    bool write_closed = false;
};

// Serves each accepted connection its part, then reads until the client
// closes. Stops when `done` is set and nothing is left open.
void serve(int listen_fd, const std::vector<Bytes>& parts, const std::atomic<bool>& done) {
    std::vector<Conn> conns;
    size_t next = 0;
    while (!(done.load() && conns.empty())) {
        std::vector<pollfd> fds{{listen_fd, POLLIN, 0}};
        for (const Conn& c : conns) {
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.write_closed ? 0 : POLLOUT)), 0});
        }
        ::poll(fds.data(), fds.size(), 1);
        for (int fd; (fd = ::accept(listen_fd, nullptr, nullptr)) >= 0;) {
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            conns.push_back({fd, next < parts.size() ? parts[next] : Bytes{}});
            ++next;
        }
        for (size_t i = 0; i < conns.size();) {
            Conn& c = conns[i];
            if (!c.write_closed) {
                ssize_t n = c.sent < c.out.size()
                                ? ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL)
                                : 0;
                if (n > 0) c.sent += static_cast<size_t>(n);
                if (c.sent == c.out.size() || n < 0) {
                    ::shutdown(c.fd, SHUT_WR);
                    c.write_closed = true;
                }
            }
            char buf[4096];
            ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(c.fd);
                conns.erase(conns.begin() + static_cast<long>(i));
                continue;
            }
            ++i;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    // 0x1 forced iso, 0x10 compression, 0x40 / 0x80 time widths; 0x20 keeps
    // the connect short; 0x400: no scheme step.
    int options = 0x20 | 0x400 | (flags & 0x1) | (flags & 0x2 ? 0x10 : 0) | (flags & 0xC0);
    int listen_fd = -1;
    int port = listener_port(listen_fd);
    std::vector<Bytes> parts = split(data + 1, size - 1);
    std::atomic<bool> done{false};
    std::thread server(serve, listen_fd, std::cref(parts), std::cref(done));

    ZCClient* client = zc2_init(options, "127.0.0.1", port, 1, "fuzz", (flags & 0x4) ? "" : "pw",
                                nullptr, 0);
    if (client != nullptr) {
        int t = 0;
        zc2_get_system_time(client, &t);
        zc2_status(client);
        zc2_get_system_time(client, &t);  // -98 after a failure: no traffic
        zc2_close(client);
    }
    done.store(true);
    server.join();
    // A client connection still queued (never accepted) would be served the
    // next input's bytes: drop it.
    for (int fd; (fd = ::accept(listen_fd, nullptr, nullptr)) >= 0;) ::close(fd);
    return 0;
}
