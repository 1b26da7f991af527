/*
 * Implements the raw test client over a blocking loopback TCP socket. Each block on the wire is a
 * four-byte header (end flag, compression byte, big-endian 16-bit length) followed by that many
 * bytes, sent as is (0), as an LZ4 frame (1) or as an LZ4 block (2). read_message joins block
 * payloads until one carries the end flag. login performs the greeting, login-record and reply
 * exchange that comes before any command. The free helpers write big-endian integers, wrap
 * commands between two magic words, compute the SHA-1 login answer and produce the LZ4 encodings
 * that send_block uses.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <lz4.h>
#include <lz4frame.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rawc {

// On a socket or connect failure fd_ stays -1, so connected() reports false and the caller can
// assert on it.
Client::Client(uint16_t port, int timeout_ms) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return;
    // The millisecond timeout is split into seconds and microseconds, e.g. 1500 gives 1 s and
    // 500000 µs; a timed-out recv or send then returns an error instead of blocking the test.
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Nagle is turned off so that small request blocks leave at once instead of waiting to be
    // coalesced.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect closes the new socket so the descriptor is not leaked.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

Client::~Client() { close(); }

void Client::close() {
    // Resetting to -1 makes a second close(), or the destructor after an explicit close, a no-op.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Client::send_bytes(const Bytes& b) {
    size_t at = 0;
    while (at < b.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; the
        // loop resends whatever a partial send left.
        ssize_t n = ::send(fd_, b.data() + at, b.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

bool Client::recv_exact(Bytes& out, size_t n) {
    out.resize(n);
    size_t at = 0;
    while (at < n) {
        ssize_t r = ::recv(fd_, out.data() + at, n - at, 0);
        // Zero means the peer closed, negative means an error or the receive timeout; in both
        // cases out keeps size n with only the first bytes filled.
        if (r <= 0) return false;
        at += static_cast<size_t>(r);
    }
    return true;
}

int Client::recv_byte() {
    Bytes b;
    return recv_exact(b, 1) ? b[0] : -1;
}

bool Client::readable_within(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // EOF and errors also make the socket readable, so a true result does not promise any data.
    return ::poll(&p, 1, ms) > 0;
}

bool Client::closed_within(int ms) {
    for (;;) {
        // Each pass waits up to ms afresh, so a peer that keeps sending can hold this loop open
        // longer than ms in total.
        if (!readable_within(ms)) return false;
        char buf[4096];
        ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
        if (r == 0) return true;
        if (r < 0) return errno == ECONNRESET;
    }
}

Bytes Client::read_to_eof(size_t limit) {
    Bytes all;
    char buf[4096];
    // The limit is checked before each recv, so the result can exceed it by up to 4095 bytes; EOF,
    // error or timeout all end the loop.
    while (all.size() < limit) {
        ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
        if (r <= 0) break;
        all.insert(all.end(), buf, buf + r);
    }
    return all;
}

bool Client::send_block(const Bytes& payload, uint8_t compression, uint8_t eom) {
    Bytes wire = payload;
    if (compression == 1) wire = lz4_frame(payload);
    if (compression == 2) wire = lz4_block(payload);
    // The length goes into two big-endian bytes, e.g. a 300-byte wire gives 0x01 0x2C.
    Bytes b = {eom, compression, static_cast<uint8_t>(wire.size() >> 8), static_cast<uint8_t>(wire.size())};
    b.insert(b.end(), wire.begin(), wire.end());
    return send_bytes(b);
}

bool Client::read_block(Block& out) {
    Bytes h;
    if (!recv_exact(h, 4)) return false;
    out.eom = h[0];
    out.compression = h[1];
    size_t len = static_cast<size_t>(h[2]) << 8 | h[3];
    if (!recv_exact(out.wire, len)) return false;
    // 65536 bytes is the decompression capacity; mode 0 replaces the buffer with the wire bytes.
    out.payload.assign(65536, 0);
    if (out.compression == 0) {
        out.payload = out.wire;
    } else if (out.compression == 2) {
        int n = LZ4_decompress_safe(reinterpret_cast<const char*>(out.wire.data()),
                                    reinterpret_cast<char*>(out.payload.data()), static_cast<int>(len), 65536);
        if (n < 0) return false;
        out.payload.resize(static_cast<size_t>(n));
    } else if (out.compression == 1) {
        LZ4F_dctx* ctx = nullptr;
        if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION))) return false;
        size_t dst = 65536, src = len;
        size_t r = LZ4F_decompress(ctx, out.payload.data(), &dst, out.wire.data(), &src, nullptr);
        LZ4F_freeDecompressionContext(ctx);
        // The frame must decode in one call that consumes the whole input, otherwise the block
        // counts as unreadable.
        if (LZ4F_isError(r) || src != len) return false;
        out.payload.resize(dst);
    } else {
        out.payload = out.wire;  // not decodable; the caller looks at `compression`
    }
    return true;
}

bool Client::read_message(Bytes& out) {
    out.clear();
    Block b;
    // Reads at least one block; any nonzero eom ends the message.
    do {
        if (!read_block(b)) return false;
        out.insert(out.end(), b.payload.begin(), b.payload.end());
    } while (!b.eom);
    return true;
}

int32_t Client::login(const std::string& user, const std::string& password) {
    Block g;
    // The greeting must be exactly 100 bytes and the reply 16; the result word is read from offset
    // 8, and INT32_MIN marks a failed exchange.
    if (!read_block(g) || g.payload.size() != 100) return INT32_MIN;
    greeting = g.payload;
    if (!send_block(login_record(greeting, user, password))) return INT32_MIN;
    Block r;
    if (!read_block(r) || r.payload.size() != 16) return INT32_MIN;
    return static_cast<int32_t>(get32(r.payload, 8));
}

void put32(Bytes& b, uint32_t v) {
    // Most significant byte first, e.g. 0x01020304 appends 01 02 03 04.
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

uint32_t get32(const Bytes& b, size_t at) {
    // b.at throws std::out_of_range when fewer than four bytes follow at.
    return static_cast<uint32_t>(b.at(at)) << 24 | static_cast<uint32_t>(b.at(at + 1)) << 16 |
           static_cast<uint32_t>(b.at(at + 2)) << 8 | b.at(at + 3);
}

// A 20-byte head between two magic words, so a command without items is 28 bytes long.
Bytes command(uint32_t cmd, uint32_t kind_word, uint16_t db, uint16_t flag, uint32_t count, const Bytes& items) {
    Bytes b;
    put32(b, 0x10203040);
    put32(b, cmd);
    put32(b, kind_word);
    put16(b, db);
    put16(b, flag);
    put32(b, count);
    b.insert(b.end(), items.begin(), items.end());
    put32(b, 0x10203040);
    return b;
}

std::array<uint8_t, 20> sha1(const uint8_t* data, size_t n) {
    std::array<uint8_t, 20> d{};
    unsigned len = 0;
    EVP_Digest(data, n, d.data(), &len, EVP_sha1(), nullptr);
    return d;
}

Bytes login_record(const Bytes& greeting, const std::string& user, const std::string& password) {
    Bytes rec(100, 0);
    // The user name is copied to offset 44 and cut to 16 bytes; the rest of the record stays zero.
    std::memcpy(rec.data() + 44, user.data(), std::min<size_t>(user.size(), 16));
    if (password.empty()) return rec;  // answer length 0, twenty zero bytes
    // a = SHA1(password), b = SHA1(a), c = SHA1(greeting bytes 64-83 followed by b), and the
    // answer is c XOR a.
    auto a = sha1(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    auto b = sha1(a.data(), 20);
    uint8_t joined[40];
    // The greeting must hold at least 84 bytes; login() only passes a 100-byte one.
    std::memcpy(joined, greeting.data() + 64, 20);
    std::memcpy(joined + 20, b.data(), 20);
    auto c = sha1(joined, 40);
    // Bytes 60-61 hold the answer length 20 in big-endian order, and the 20 answer bytes fill
    // 62-81.
    rec[60] = 0;
    rec[61] = 20;
    for (int i = 0; i < 20; ++i) rec[62 + i] = c[i] ^ a[i];
    return rec;
}

Bytes lz4_block(const Bytes& in) {
    Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
    int n = LZ4_compress_default(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                                 static_cast<int>(in.size()), static_cast<int>(out.size()));
    // A failed compression gives an empty result instead of the full bound-sized buffer.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

Bytes lz4_frame(const Bytes& in) {
    Bytes out(LZ4F_compressFrameBound(in.size(), nullptr));
    size_t n = LZ4F_compressFrame(out.data(), out.size(), in.data(), in.size(), nullptr);
    out.resize(LZ4F_isError(n) ? 0 : n);
    return out;
}

}  // namespace rawc
