/*
 * Wraps an accepted socket for ZCBuffer. Every byte read goes through track, which parses each
 * 4-byte block header (end flag, compression byte, big-endian length) and skips the payload, so
 * the stream knows the current block's flag without buffering. Writes go through write_exact,
 * which applies the optional byte budget.
 */
#include "sim/zc_sim_stream.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

#include "sim/zc_sim_net.h"

namespace zcsim {

// header_len_ and payload_left_ persist between calls, so a header or payload split across two
// reads is still followed.
void SimStream::track(const uint8_t* p, size_t n) {
    while (n > 0) {
        if (payload_left_ > 0) {
            size_t k = std::min(n, payload_left_);
            payload_left_ -= k;
            p += k;
            n -= k;
            continue;
        }
        header_[header_len_++] = *p++;
        --n;
        if (header_len_ == 4) {
            header_len_ = 0;
            last_eom_ = header_[0] != 0;
            // For example, length bytes 0x01 0x2C give a payload of 300 bytes.
            payload_left_ = static_cast<size_t>(header_[2]) << 8 | header_[3];
            if (on_block_) on_block_(header_[1]);
        }
    }
}

int64_t SimStream::read_some(void* buffer, size_t length) {
    if (closed_) return -1;
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, length, 0);
        if (n < 0 && errno == EINTR) continue;
        // An orderly close (0) and an error both give -1.
        if (n <= 0) return -1;
        track(static_cast<uint8_t*>(buffer), static_cast<size_t>(n));
        return n;
    }
}

int SimStream::read_exact(void* buffer, size_t length) {
    if (closed_) return -1;
    if (net::recv_exact(fd_, buffer, length) != 0) return -1;
    track(static_cast<uint8_t*>(buffer), length);
    return 0;
}

int64_t SimStream::write_some(const void* data, size_t length) {
    return write_exact(data, length) == 0 ? static_cast<int64_t>(length) : -1;
}

int SimStream::write_exact(const void* data, size_t length) {
    if (closed_) return -1;
    // With a budget of 10, a 25-byte write sends 10 bytes, shuts the socket and fails; a write
    // equal to the budget succeeds and leaves 0, so the next non-empty write trips.
    if (budget_ >= 0 && static_cast<uint64_t>(budget_) < length) {
        // Send what the budget allows, then cut the connection mid-reply.
        net::send_all(fd_, data, static_cast<size_t>(budget_));
        budget_ = 0;
        budget_hit_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        closed_ = true;
        return -1;
    }
    if (net::send_all(fd_, data, length) != 0) return -1;
    if (budget_ >= 0) budget_ -= static_cast<int64_t>(length);
    return 0;
}

int SimStream::peek_byte() {
    uint8_t b = 0;
    for (;;) {
        ssize_t n = ::recv(fd_, &b, 1, MSG_PEEK);
        if (n < 0 && errno == EINTR) continue;
        // Returns -3 on an orderly close, -1 on an error, else the byte (0-255), left unread; it
        // is not tracked, because the byte is read again later.
        if (n == 0) return -3;
        if (n < 0) return -1;
        return b;
    }
}

}  // namespace zcsim
