// A client logged in to a scripted server, for byte-exact tests of the
// commands: the script logs in (a normal server with the chosen version and
// time format, or an iso gateway), then serves one request per step,
// recording each request's message payload.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_peer.h"
#include "support/wire.h"
#include "zcapi4.h"

// The payload of one whole message: blocks until the end-of-message flag.
// Uncompressed blocks only (the tests never switch compression on).
Bytes recv_message(PeerConn& peer);

// A message in blocks of at most 60000 payload bytes, the last flagged.
Bytes framed_message(const Bytes& payload);

// What the server does with one request after reading it: the reply bytes
// (framed as one message unless `raw`), or nothing.
struct Step {
    Bytes reply;             // empty: send nothing
    bool raw = false;        // straight on the socket (gateway answers)
    bool close = false;      // close the connection after replying
};

enum class PeerKind { Normal, Iso };

struct PeerSetup {
    uint32_t version = 0x50001;
    bool double_times = true;  // greeting announces 8-byte times
    PeerKind kind = PeerKind::Normal;
};

class ScriptedSession {
public:
    // Starts the server and connects a client (option 0x400: no scheme).
    void start(const PeerSetup& setup, std::vector<Step> steps);
    // Closes the client, waits for the server; `requests` then holds every
    // request payload, `late` what arrived after the last step.
    void finish();
    ~ScriptedSession() { finish(); }

    ZCClient* client = nullptr;
    std::vector<Bytes> requests;
    Bytes late;

private:
    std::unique_ptr<ScriptedPeer> peer_;
};

// The stderr text written while `body` runs.
std::string captured_stderr(const std::function<void()>& body);
