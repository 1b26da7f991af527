/*
 * Runs the server side of one accepted connection. run guards the whole exchange; open does either
 * a gateway handshake or the greeting and login; serve then reads one message at a time until a
 * read, check or send fails. For each binary command, read_head checks the leading magic, dispatch
 * runs the handler registered for the command and kind and checks the trailing magic, and send
 * writes the reply. A first byte that marks a table request goes to serve_table instead, and a
 * subscribed connection waits in await_request before each read. after_handshake must run before
 * serve, so that the compression byte of each received block is recorded.
 */
#include "sim/zc_sim_session.h"

#include <cstdio>

#include "sim/zc_sim_gateway.h"
#include "sim/zc_sim_login.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_subscription.h"
#include "sim/zc_sim_table_wire.h"

namespace zcsim {

Session::Session(int fd, int id, SimState& state, const HandlerRegistry& handlers, const TableService* tables)
    : fd_(fd), state_(state), handlers_(handlers), tables_(tables), stream_(fd), buffer_(&stream_, 0) {
    peer_.id = id;
}

void Session::run() {
    try {
        if (buffer_.valid() && open()) serve();
    } catch (...) {
        // Out of memory or a handler's exception ends this connection only.
    }
}

bool Session::open() {
    const Config& config = state_.config();
    Gateway mode = config.gateway;
    // With no gateway configured but the silent fault on, the connection takes the Iso gateway
    // path, so no greeting is sent.
    if (mode == Gateway::None && state_.faults().silent) mode = Gateway::Iso;
    if (mode == Gateway::None) return greet_and_login();
    if (!gateway_handshake(fd_, mode, peer_.marker)) return false;
    peer_.gateway = mode;
    after_handshake();
    return true;
}

bool Session::greet_and_login() {
    const Config& config = state_.config();
    Challenge challenge;
    if (!fresh_challenge(challenge)) return false;
    auto greeting = make_greeting(config, challenge);
    if (buffer_.write_bytes(greeting.data(), greeting.size()) != 0 || buffer_.end_message() != 0)
        return false;
    uint8_t record[100];
    // A record that does not arrive, or is not exactly 100 bytes, counts as a failed login before
    // the connection ends.
    if (!read_login_record(record)) {
        state_.count_login(false);
        return false;
    }
    // The record is kept even when check_login then rejects it.
    state_.record_login(record);
    int32_t result = check_login(config, challenge, record, peer_.user);
    state_.count_login(result == 0);
    // Login reply: magic, version, result at 8-11, connection number; a
    // client reading the result anywhere but 8-11 sees a non-zero word.
    Reply reply;
    reply.u32(kMagic);
    reply.u32(config.server_version);
    reply.i32(result);
    reply.u32(static_cast<uint32_t>(peer_.id));
    buffer_.reset(3);
    // The reply is sent even for a rejected login, so the client sees the result before the
    // connection is dropped.
    if (buffer_.write_bytes(reply.bytes.data(), reply.bytes.size()) != 0 ||
        buffer_.end_message() != 0 || result != 0)
        return false;
    after_handshake();
    return true;
}

// The login record is one message of exactly 100 payload bytes.
bool Session::read_login_record(uint8_t (&record)[100]) {
    if (buffer_.read_block() != 0 || buffer_.available() != sizeof record) return false;
    return buffer_.read_bytes(record, sizeof record) == 0;
}

void Session::after_handshake() {
    buffer_.reset(3);
    buffer_.set_compression(state_.config().reply_compression);
    // Only blocks read from here on report their compression byte; the login exchange is not
    // recorded.
    stream_.on_block([this](int byte) { state_.record_compression(byte); });
}

void Session::serve() {
    for (;;) {
        if (subscription_ && !await_request()) return;
        uint8_t first = 0;
        // The first byte is read alone so it can select between a table request and a binary
        // command before the rest of the head is read.
        if (buffer_.read_u8(first) != 0) return;
        if (is_table_request(first)) {
            if (!serve_table(first)) return;
            continue;
        }
        Request req;
        if (read_head(first, req) != 0) return;
        state_.count_request(req.command, req.kind());
        // One fault snapshot serves both the stall check and send, so a change mid-request does
        // not mix settings.
        Faults faults = state_.faults();
        if (faults.stall) {
            trace(req, "stalled");
            // A stalled request is counted and its rest discarded, but never answered.
            if (!drain_message()) return;
            continue;
        }
        Reply reply;
        Outcome outcome = dispatch(req, reply);
        if (outcome == Outcome::Broken) return;
        // The unread remainder is drained first, so the next read starts at a new message.
        if (outcome == Outcome::Refuse) {
            if (!drain_message()) return;
            reply = Reply::error();
        }
        buffer_.reset(1);
        if (!send(reply, faults)) return;
    }
}

// 0 with the head read; -1 when the connection ended or did not send a
// binary command. `first` is the message's first byte, already read.
int Session::read_head(uint8_t first, Request& req) {
    uint8_t rest[3];
    if (buffer_.read_bytes(rest, sizeof rest) != 0) return -1;
    // Big-endian: the bytes 0x12 0x34 0x56 0x78 give 0x12345678.
    const uint32_t magic = static_cast<uint32_t>(first) << 24 | static_cast<uint32_t>(rest[0]) << 16 |
                           static_cast<uint32_t>(rest[1]) << 8 | rest[2];
    if (magic != kMagic) {
        if (state_.config().trace)
            std::fprintf(stderr, "zcsim[%d]: not a binary command (0x%08X), closing\n", peer_.id, magic);
        return -1;
    }
    // The fields are read in order, and the first failing read ends the evaluation.
    if (buffer_.read_u32(req.command) || buffer_.read_u32(req.kind_word) ||
        buffer_.read_u16(req.database) || buffer_.read_u16(req.by_name) || buffer_.read_u32(req.count))
        return -1;
    return 0;
}

// Runs the handler and checks the end marker and that nothing else is left
// in the block.
Outcome Session::dispatch(const Request& req, Reply& reply) {
    const Handler* handler = handlers_.find(req.command, req.kind());
    if (!handler) {
        trace(req, "unknown");
        return Outcome::Refuse;
    }
    Context ctx{buffer_, state_, peer_, &stream_};
    Outcome outcome = (*handler)(ctx, req, reply);
    if (outcome != Outcome::Reply) {
        trace(req, outcome == Outcome::Refuse ? "refused" : "broken");
        return outcome;
    }
    uint32_t end = 0;
    // A missing trailing word means the connection broke; a wrong magic or leftover bytes only
    // refuse the request.
    if (buffer_.read_u32(end) != 0) return Outcome::Broken;
    bool clean = end == kMagic && buffer_.available() == 0;
    trace(req, clean ? "ok" : "bad end");
    return clean ? Outcome::Reply : Outcome::Refuse;
}

// Skips the rest of the message: every block up to the one flagged as its
// end.
bool Session::drain_message() {
    for (;;) {
        buffer_.reset(1);
        // If the current block already carried the end flag, nothing more is read; otherwise the
        // next block is read, and the check repeats.
        if (stream_.last_block_ended_message()) return true;
        if (buffer_.read_block() != 0) return false;
    }
}

void Session::trace(const Request& req, const char* what) const {
    if (!state_.config().trace) return;
    std::fprintf(stderr, "zcsim[%d]: command %u kind 0x%02X db %u flag 0x%X count %u: %s\n",
                 peer_.id, req.command, req.kind(), req.database, req.by_name, req.count, what);
}

}  // namespace zcsim
