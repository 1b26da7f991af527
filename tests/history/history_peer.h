// A client logged in to a scripted server for byte-exact tests of the
// history reads: the script logs in with the chosen version and time format,
// then answers one request per step with the step's reply bytes (framed as
// one message, cut into blocks when long), recording every request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/scripted_peer.h"
#include "zcapi4.h"

namespace histtest {

constexpr uint32_t kMagic = 0x10203040;

// Big-endian builder for expected requests and scripted replies.
struct Wire {
    Bytes bytes;
    Wire& u8(uint8_t v);
    Wire& u16(uint16_t v);
    Wire& u32(uint32_t v);
    Wire& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Wire& f32(float v);
    Wire& f64(double v);
    Wire& str(const std::string& s);
    // A time in the connection's format: a double, or int32 whole seconds.
    Wire& time(double t, bool dbl);
    // magic, command, kind << 24, database, flags, count
    Wire& head(uint32_t command, uint8_t kind, uint16_t database, uint16_t flags, uint32_t count);
    // magic, status, count
    Wire& reply(uint32_t count, uint32_t status = 0);
    Wire& end() { return u32(kMagic); }
    Wire& raw(const Bytes& b);
};

struct Step {
    Bytes reply;          // sent as one message; empty: nothing
    bool close = false;   // close after replying (truncated replies)
};

struct PeerSetup {
    uint32_t version = 0x50001;
    bool double_times = true;
};

class HistoryPeer {
public:
    void start(const PeerSetup& setup, std::vector<Step> steps);
    // Closes the client and waits for the script: `requests` is complete.
    void finish();
    ~HistoryPeer() { finish(); }

    ZCClient* client = nullptr;
    std::vector<Bytes> requests;

private:
    std::unique_ptr<ScriptedPeer> peer_;
};

// Stderr written while `body` runs.
std::string captured_stderr(const std::function<void()>& body);

}  // namespace histtest
