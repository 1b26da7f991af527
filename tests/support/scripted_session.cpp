/*
 * Drives a client against a ScriptedPeer: the peer logs the client in, then for each step reads
 * one whole request message, records its payload and sends the step's reply, while finish() closes
 * the client and joins the server so the recorded data can be read.
 */
#include "support/scripted_session.h"

#include <gtest/gtest.h>

#include <algorithm>

Bytes recv_message(PeerConn& peer) {
    Bytes payload;
    while (true) {
        Bytes b = peer.recv_block();
        if (b.size() < 4) return payload;
        payload.insert(payload.end(), b.begin() + 4, b.end());
        // A nonzero first header byte marks the last block; a short header means the client closed
        // or went quiet.
        if (b[0] != 0) return payload;
    }
}

Bytes framed_message(const Bytes& payload) {
    constexpr size_t kPiece = 60000;
    Bytes out;
    size_t at = 0;
    // The do-while emits one empty last block for an empty payload; 130000 bytes become blocks of
    // 60000, 60000 and 10000, only the last flagged.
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

void ScriptedSession::start(const PeerSetup& setup, std::vector<Step> steps) {
    peer_ = std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Script>{
        [this, setup, steps = std::move(steps)](PeerConn& p) {
            if (setup.kind == PeerKind::Iso)
                p.send(p.recv(1));
            else
                serve_login(p, setup.version, setup.double_times);
            for (const Step& s : steps) {
                Bytes request = recv_message(p);
                // An empty request means the client closed or stopped sending, so the script ends.
                if (request.empty()) return;
                requests.push_back(std::move(request));
                if (!s.reply.empty()) p.send(s.raw ? s.reply : framed_message(s.reply));
                if (s.close) return;
            }
            p.wait_eof();
            late = p.late;
        }});
    const int options = setup.kind == PeerKind::Iso ? 0x401 : 0x400;
    client = zc2_init(options, "127.0.0.1", peer_->port(), 2, "sis", "deveruzer", nullptr, 0);
    ASSERT_NE(client, nullptr);
}

void ScriptedSession::finish() {
    // Closing the client first lets the server's wait_eof see the end instead of waiting out its 5
    // s.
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
