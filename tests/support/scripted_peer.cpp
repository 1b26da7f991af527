/*
 * Runs a loopback test server whose thread accepts one client per script, in order, and hands each
 * connection to its script as a PeerConn that sends exact bytes and reads with bounded waits. Each
 * connection closes when its script returns, so the client then sees the end of the stream. The
 * free helpers build the bytes scripts send: big-endian words, blocks with a 4-byte header,
 * 100-byte greetings and 16-byte login replies, which serve_login chains into one login.
 */
#include "support/scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Every wait in this file polls at most this long, so a silent client ends a script instead of
// hanging the test.
constexpr int kWaitMs = 5000;

// Restarts poll with the full timeout after a signal; true only when poll reports an event on the
// descriptor in time.
bool wait_in(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace

PeerConn::~PeerConn() { close(); }

void PeerConn::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void PeerConn::send(const Bytes& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed client return an error instead of raising SIGPIPE;
        // any error or zero return leaves the rest unsent.
        ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

Bytes PeerConn::recv(size_t n) {
    Bytes out(n);
    size_t got = 0;
    // Each piece waits for readability first, so a quiet client yields a short result after 5 s
    // rather than a blocked recv.
    while (got < n && wait_in(fd_, kWaitMs)) {
        ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
}

Bytes PeerConn::recv_block() {
    Bytes head = recv(4);
    if (head.size() < 4) return head;
    // Header bytes 2-3 hold the big-endian payload length: a header 01 00 01 2C makes this read
    // 300 more bytes.
    size_t len = (size_t{head[2]} << 8) | head[3];
    Bytes body = recv(len);
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

bool PeerConn::wait_eof() {
    uint8_t buf[4096];
    while (wait_in(fd_, kWaitMs)) {
        ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
        if (r <= 0) return true;
        late.insert(late.end(), buf, buf + r);
    }
    return false;
}

ScriptedPeer::ScriptedPeer(std::vector<Script> scripts) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_fd_, 8) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        return;  // port stays 0: the test's connect fails
    }
    port_ = ntohs(a.sin_port);
    // The thread starts only after port_ is set, and it owns the moved scripts.
    thread_ = std::thread([this, s = std::move(scripts)]() mutable { run(std::move(s)); });
}

ScriptedPeer::~ScriptedPeer() {
    join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

void ScriptedPeer::join() {
    if (thread_.joinable()) thread_.join();
}

void ScriptedPeer::run(std::vector<Script> scripts) {
    for (Script& script : scripts) {
        if (!wait_in(listen_fd_, kWaitMs)) return;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) return;
        ++accepted_;
        // The connection closes when it leaves scope at the end of this iteration, before the next
        // accept.
        PeerConn conn(fd);
        script(conn);
    }
}

void put_be32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void put_be16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

uint32_t get_be32(const Bytes& in, size_t at) {
    // With fewer than four bytes from `at`, returns this fixed value instead of reading past the
    // end.
    if (in.size() < at + 4) return 0xDEADBEEF;
    return (uint32_t{in[at]} << 24) | (uint32_t{in[at + 1]} << 16) | (uint32_t{in[at + 2]} << 8) |
           in[at + 3];
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes block(const Bytes& payload, uint8_t end_of_message, uint8_t compression) {
    Bytes out{end_of_message, compression};
    put_be16(out, static_cast<uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes challenge_of(uint8_t seed) {
    Bytes c(20);
    // Seed 1 gives 32, 39, 46 and so on; the sum wraps modulo 256 in the cast.
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(seed * 31 + i * 7 + 1);
    return c;
}

Bytes greeting(uint32_t version, bool banner, bool hs, uint8_t challenge_seed) {
    Bytes g(100, 0);
    std::string text = banner ? "zelvaCore" : "otherCore";
    if (hs) text += " hs";
    std::copy(text.begin(), text.end(), g.begin());
    Bytes c = challenge_of(challenge_seed);
    std::copy(c.begin(), c.end(), g.begin() + 64);
    // Big-endian at 96-99: version 0x50001 gives 00 05 00 01.
    for (int i = 0; i < 4; ++i) g[96 + i] = static_cast<uint8_t>(version >> (24 - 8 * i));
    return g;
}

Bytes login_reply(int32_t result) {
    Bytes r(8, 0xAB);  // bytes the client must not interpret
    put_be32(r, static_cast<uint32_t>(result));
    r.insert(r.end(), 4, 0xCD);
    return r;
}

Bytes words(std::initializer_list<uint32_t> ws) {
    Bytes out;
    for (uint32_t w : ws) put_be32(out, w);
    return out;
}

void serve_login(PeerConn& peer, uint32_t version, bool hs, Bytes* login) {
    peer.send(block(greeting(version, true, hs)));
    Bytes record = peer.recv_block();
    if (login) *login = record;
    peer.send(block(login_reply(0)));
}
