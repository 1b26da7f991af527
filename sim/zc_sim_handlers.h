// The simulator's binary-command dispatch: one registry of handlers keyed by
// (command, kind byte). A handler reads its items from the request (the
// session has read the head, and reads and checks the end marker after the
// handler), lays out its reply from the server's own state, and returns what
// the session should do. Handlers do no I/O of their own beyond reading
// items, so the session can apply the fault switches to every reply.
//
// Items come from an untrusted client: a handler checks each count against
// what it can read and never reserves memory by a count from the wire.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "sim/zc_sim.h"
#include "sim/zc_sim_reply.h"

struct ZCBuffer;

namespace zcsim {

class SimState;
class SimStream;

constexpr uint32_t kMagic = 0x10203040;

// The head of a binary command, as read.
struct Request {
    uint32_t command = 0;
    uint32_t kind_word = 0;
    uint16_t database = 0;
    uint16_t by_name = 0;
    uint32_t count = 0;
    uint8_t kind() const { return static_cast<uint8_t>(kind_word >> 24); }
};

// What the session knows about its client.
struct Peer {
    int id = 0;                        // connection number, from 1
    Gateway gateway = Gateway::None;   // the handshake this connection took
    uint8_t marker = 0;                // gateway byte: 0x00 iso, 0xFF or 0x01 wall
    std::string user;                  // logged-in user (empty on gateways)
    bool is_gateway() const { return gateway != Gateway::None; }
};

struct Context {
    ZCBuffer& in;      // the request's remaining bytes
    SimState& state;   // clock, configuration, statistics
    const Peer& peer;
    // The connection's stream: tells whether the current block ended the
    // request's message (null: treat every block as the last).
    const SimStream* stream = nullptr;
};

enum class Outcome {
    Reply,   // send the reply the handler built
    Refuse,  // malformed or not served: send the error reply
    Broken,  // reading failed: the connection is gone
};

using Handler = std::function<Outcome(Context&, const Request&, Reply&)>;

class HandlerRegistry {
public:
    // Replaces any handler already registered for (command, kind).
    void add(uint32_t command, uint8_t kind, Handler handler);
    // Null when none is registered.
    const Handler* find(uint32_t command, uint8_t kind) const;

private:
    std::map<std::pair<uint32_t, uint8_t>, Handler> handlers_;
};

// The system-time command: kind 0 (servers below 0x30200), 0x44, and the
// gateway form 0x45.
void register_time_handlers(HandlerRegistry& registry);

}  // namespace zcsim
