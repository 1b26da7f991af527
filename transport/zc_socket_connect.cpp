// ZCSocket::connect: name resolution and a non-blocking connect per address,
// each limited by the connect timeout.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "transport/zc_socket.h"
#include "transport/zc_socket_wait.h"
#include "zcapi4.h"

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoFree>;

// Waits for a pending connect and reads its outcome: 0, an errno value,
// -1 (the outcome could not be read or the wait failed) or -2 (timeout).
// try_address's answer when no socket of the address's kind can be made:
// such an address is skipped and does not count as tried.
constexpr int kNoSocket = -1000;

int finish_connect(int sock, int connect_timeout_ms) {
    int ready = zc_poll_wait(sock, POLLOUT, connect_timeout_ms);
    if (ready == 0) return -2;
    if (ready < 0) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
    return err;
}

// Requests are written as whole messages and every exchange waits for its
// reply, so Nagle's delay would only hold a request's last segment back.
void set_no_delay(int sock) {
    int on = 1;
    (void)::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool set_blocking(int sock) {
    int flags = ::fcntl(sock, F_GETFL);
    return flags >= 0 && ::fcntl(sock, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

// One address: 0 with the socket adopted, the address's failure code (the
// socket is closed again), or kNoSocket.
int ZCSocket::try_address(const addrinfo& ai, int connect_timeout_ms) {
    // Close-on-exec so a child process of the application never inherits the
    // connection; non-blocking so the connect can be bounded by a timeout.
    int sock = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0) return kNoSocket;
    int rc = 0;
    if (::connect(sock, ai.ai_addr, ai.ai_addrlen) != 0) {
        // EINTR: the connect goes on in the background, like EINPROGRESS.
        bool pending = errno == EINPROGRESS || errno == EINTR;
        rc = pending ? finish_connect(sock, connect_timeout_ms) : errno;
    }
    if (rc == 0 && timeout <= 0 && !set_blocking(sock)) rc = -1;
    if (rc != 0) {
        ::close(sock);
        return rc;
    }
    set_no_delay(sock);
    fd = sock;
    address_length = static_cast<uint32_t>(std::min<size_t>(ai.ai_addrlen, sizeof peer_address));
    std::memcpy(&peer_address, ai.ai_addr, address_length);
    return 0;
}

// A null host is refused as unresolvable: getaddrinfo would quietly turn it
// into the loopback address. A port outside 0..65535 is refused the same way
// (EAI_SERVICE) rather than letting the resolver wrap it.
int ZCSocket::connect(const char* host, int peer_port, int connect_timeout_ms) {
    close();
    if (host == nullptr) return ZC_RESOLVE_ERROR_BASE - EAI_NONAME;
    if (peer_port < 0 || peer_port > 65535) return ZC_RESOLVE_ERROR_BASE - EAI_SERVICE;
    char service[16];
    std::snprintf(service, sizeof service, "%d", peer_port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    int eai = ::getaddrinfo(host, service, &hints, &raw);
    AddrList list(raw);
    if (eai != 0) return ZC_RESOLVE_ERROR_BASE - eai;
    int last = -1;  // stays -1 when no socket could be created at all
    for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
        int rc = try_address(*ai, std::max(connect_timeout_ms, 0));
        if (rc == 0) {
            port = static_cast<uint32_t>(peer_port);
            return 0;
        }
        if (rc != kNoSocket) last = rc;
    }
    return last;
}
