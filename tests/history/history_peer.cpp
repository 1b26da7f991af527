/*
 * Builds big-endian wire bytes and runs a scripted server for history tests. The script logs in,
 * then per step receives one whole request, records it and sends the step's reply cut into blocks;
 * it runs apart from the test, which owns the client and reads requests only after finish has
 * joined the script.
 */
#include "history_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace histtest {
namespace {

// The whole payload of one message.
Bytes recv_message(PeerConn& peer) {
    Bytes payload;
    for (;;) {
        Bytes b = peer.recv_block();
        // A block shorter than its 4-byte head, as when the client closes, ends the message;
        // nothing gathered means no request.
        if (b.size() < 4) return payload;
        payload.insert(payload.end(), b.begin() + 4, b.end());
        // A nonzero first head byte marks the last block.
        if (b[0] != 0) return payload;
    }
}

// A message in blocks of at most 60000 payload bytes.
Bytes framed(const Bytes& payload) {
    constexpr size_t kPiece = 60000;
    Bytes out;
    size_t at = 0;
    // A do-while, so an empty payload still goes out as one last, empty block. Example: 130000
    // bytes go as 60000, 60000 and 10000, only the last flagged.
    do {
        const size_t n = std::min(kPiece, payload.size() - at);
        const bool last = at + n == payload.size();
        Bytes piece(payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(at + n));
        Bytes b = block(piece, last ? 1 : 0);
        out.insert(out.end(), b.begin(), b.end());
        at += n;
    } while (at < payload.size());
    return out;
}

}  // namespace

Wire& Wire::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}
Wire& Wire::u16(uint16_t v) {
    put_be16(bytes, v);
    return *this;
}
Wire& Wire::u32(uint32_t v) {
    put_be32(bytes, v);
    return *this;
}
Wire& Wire::f32(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return u32(b);
}
Wire& Wire::f64(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    // High word first, so the double's bytes go out big-endian.
    u32(static_cast<uint32_t>(b >> 32));
    return u32(static_cast<uint32_t>(b));
}
Wire& Wire::str(const std::string& s) {
    u16(static_cast<uint16_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
}
Wire& Wire::time(double t, bool dbl) {
    return dbl ? f64(t) : i32(static_cast<int32_t>(t));
}
Wire& Wire::head(uint32_t command, uint8_t kind, uint16_t database, uint16_t flags,
                 uint32_t count) {
    // The kind sits in the top byte of its 32-bit word.
    return u32(kMagic).u32(command).u32(uint32_t{kind} << 24).u16(database).u16(flags).u32(count);
}
Wire& Wire::reply(uint32_t count, uint32_t status) { return u32(kMagic).u32(status).u32(count); }
Wire& Wire::raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

void HistoryPeer::start(const PeerSetup& setup, std::vector<Step> steps) {
    peer_ = std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Script>{
        [this, setup, steps = std::move(steps)](PeerConn& p) {
            serve_login(p, setup.version, setup.double_times);
            for (const Step& s : steps) {
                Bytes request = recv_message(p);
                // An empty request means the client has gone; the script stops without replying.
                if (request.empty()) return;
                requests.push_back(std::move(request));
                if (!s.reply.empty()) p.send(framed(s.reply));
                if (s.close) return;
            }
            p.wait_eof();
        }});
    client = zc2_init(0x400, "127.0.0.1", peer_->port(), 2, "sis", "deveruzer", nullptr, 0);
    ASSERT_NE(client, nullptr);
}

void HistoryPeer::finish() {
    // Closing the client first lets the script see end of file, so join returns.
    if (client) zc2_close(client);
    client = nullptr;
    if (peer_) peer_->join();
    peer_.reset();
}

std::string captured_stderr(const std::function<void()>& body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

}  // namespace histtest
