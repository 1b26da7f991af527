// ZCSocket I/O: send, receive, peek, readiness waits, close detection.
#include "transport/zc_socket.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "transport/zc_socket_wait.h"

namespace {

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// One recv() that resumes after signals: the count, 0 for end of stream,
// or -1 with errno set.
ssize_t recv_retrying(int fd, void* buffer, size_t length, int flags) {
    ssize_t n;
    do {
        n = ::recv(fd, buffer, length, flags);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

ZCSocket::~ZCSocket() { close(); }

void ZCSocket::close() {
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);  // never retried on EINTR: the handle is released either way
    fd = -1;
}

// Waits for `events` for `timeout` seconds (without limit when the timeout
// is not positive; the socket is blocking then and never asks to wait).
// 1 ready, 0 timed out, -1 failed.
int ZCSocket::wait_ready(short events) {
    long long ms = timeout > 0 ? static_cast<long long>(timeout) * 1000 : -1;
    return zc_poll_wait(fd, events, ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
}

int ZCSocket::recv_once(void* buffer, size_t length, int flags, size_t& got) {
    got = 0;
    if (fd < 0) return -1;
    for (;;) {
        ssize_t n = recv_retrying(fd, buffer, length, flags);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return 0;
        }
        if (n == 0) return -3;
        if (!would_block(errno)) return -1;
        int ready = wait_ready(POLLIN);
        if (ready == 0) return -2;
        if (ready < 0) return -1;
    }
}

int ZCSocket::receive(void* buffer, int& length) {
    if (length <= 0) {
        length = 0;
        return 0;
    }
    size_t got = 0;
    int rc = recv_once(buffer, static_cast<size_t>(length), 0, got);
    length = static_cast<int>(got);
    return rc;
}

int ZCSocket::peek_once(uint8_t& byte) {
    size_t got = 0;
    return recv_once(&byte, 1, MSG_PEEK, got);
}

int ZCSocket::send_all(const void* data, size_t length) {
    if (fd < 0) return -1;
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL: a closed peer gives EPIPE here instead of a SIGPIPE
        // that would end the application's process.
        ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return -3;
        if (errno == EINTR) continue;
        if (!would_block(errno)) return -1;
        int ready = wait_ready(POLLOUT);
        if (ready == 0) return -2;
        if (ready < 0) return -1;
    }
    return 0;
}

// Peeks only after poll reported data, and without blocking: a peek on a
// blocking socket with nothing to read would otherwise hang the caller past
// its `ms`.
int ZCSocket::wait_readable(int ms) {
    if (fd < 0) return 0;
    if (zc_poll_wait(fd, POLLIN, ms) <= 0) return 0;
    char byte;
    return recv_retrying(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0 ? 1 : 0;
}

// Hang-up or error flags, or an end of stream seen by a non-blocking peek,
// mean closed. Unread data is left where it is.
bool ZCSocket::probe_closed() {
    if (fd < 0) return true;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return true;
    if (n == 0) return false;
    if (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) return true;
    char byte;
    ssize_t r = recv_retrying(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return r == 0 || (r < 0 && !would_block(errno));
}
