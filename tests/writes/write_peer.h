// A client logged in to a scripted server, for byte-exact tests of the
// write, alarm and field-update commands: the script logs in (a normal
// server, or an iso gateway), then serves one request per step, recording
// each request's message payload.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/scripted_peer.h"
#include "zcapi4.h"

// The payload of one whole message: blocks until the end-of-message flag.
// Uncompressed blocks only (the tests never switch compression on).
Bytes recv_message(PeerConn& peer);

// Big-endian pieces of expected requests and replies.
struct Wire {
    Bytes bytes;
    Wire& u8(uint8_t v);
    Wire& u16(uint16_t v);
    Wire& u32(uint32_t v);
    Wire& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Wire& f32(float v);
    Wire& f64(double v);
    Wire& str(const std::string& s);
    Wire& raw(const Bytes& b);
    // magic, command, kind << 24, database, flags, count
    Wire& head(uint32_t command, uint8_t kind, uint16_t database, uint16_t flags, uint32_t count);
    // magic, status, count
    Wire& reply(uint32_t count, uint32_t status = 0);
    Wire& end() { return u32(0x10203040); }
};

// What the server does with one request after reading it: the reply bytes
// (framed as one message unless `raw`), or nothing.
struct Step {
    Bytes reply;             // empty: send nothing
    bool raw = false;        // straight on the socket (gateway answers)
    bool close = false;      // close the connection after replying
};

enum class PeerKind { Normal, Iso };

struct PeerSetup {
    PeerKind kind = PeerKind::Normal;
    uint32_t version = 0x50001;
    bool double_times = true;  // greeting announces 8-byte times
};

class WriteFixture {
public:
    // Starts the server and connects a client (option 0x400: no scheme).
    void start(const PeerSetup& setup, std::vector<Step> steps);
    // Closes the client, waits for the server; `requests` then holds every
    // request payload, `late` what arrived after the last step.
    void finish();
    ~WriteFixture() { finish(); }

    ZCClient* client = nullptr;
    std::vector<Bytes> requests;
    Bytes late;

private:
    std::unique_ptr<ScriptedPeer> peer_;
};

// The stderr text written while `body` runs.
std::string captured_stderr(const std::function<void()>& body);
