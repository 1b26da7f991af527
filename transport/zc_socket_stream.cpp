// ZCSocketStream: reads and writes go straight to the endpoint.
#include "transport/zc_socket_stream.h"

#include <climits>

#include "transport/zc_socket.h"

ZCSocketStream::~ZCSocketStream() { closed_ = 1; }

void ZCSocketStream::bind(ZCSocket* socket) {
    socket_ = socket;
    closed_ = socket == nullptr ? 1 : 0;
}

ZCSocket* ZCSocketStream::endpoint() { return socket_; }

// One receive; a request beyond INT_MAX bytes reads at most INT_MAX.
int64_t ZCSocketStream::read_some(void* buffer, size_t length) {
    if (!usable()) return -1;
    int count = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    if (socket_->receive(buffer, count) != 0) return -1;
    return count;
}

int64_t ZCSocketStream::write_some(const void* data, size_t length) {
    if (!usable() || socket_->send_all(data, length) != 0) return -1;
    return static_cast<int64_t>(length);
}

// Each piece waits up to the endpoint's timeout, so a peer that keeps
// sending keeps the read alive and a silent one ends it after one timeout.
int ZCSocketStream::read_exact(void* buffer, size_t length) {
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        size_t got = 0;
        if (!usable() || socket_->recv_once(p, length, 0, got) != 0) return -1;
        p += got;
        length -= got;
    }
    return 0;
}

int ZCSocketStream::write_exact(const void* data, size_t length) {
    if (!usable() || socket_->send_all(data, length) != 0) return -1;
    return 0;
}

int ZCSocketStream::peek_byte() {
    if (!usable()) return -1;
    uint8_t byte = 0;
    int rc = socket_->peek_once(byte);
    return rc != 0 ? rc : byte;
}

void ZCSocketStream::reserved() {}

// The socket is written directly; nothing is held back.
int ZCSocketStream::flush() { return 0; }

// The socket stays open: it belongs to the connection.
void ZCSocketStream::close() { closed_ = 1; }

int ZCSocketStream::is_closed() {
    if (closed_ != 0 || socket_ == nullptr) return 1;
    closed_ = socket_->probe_closed() ? 1 : 0;
    return closed_;
}
