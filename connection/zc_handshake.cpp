// The handshake of ZCConnection::open: which kind of server answers.
//   - a normal server greets with a block -> login;
//   - a `wall` gateway sends a single byte -> byte exchange 0xFF (or, on a
//     fresh socket, 0x01);
//   - an `iso` gateway says nothing (or option 0x1 forces it) -> byte
//     exchange 0x00.
#include <iostream>

#include "connection/zc_connection.h"

namespace {

constexpr int kGreetingWaitMs = 500;  // a silent server is taken for `iso`
constexpr int kByteReplyWaitMs = 400;

}  // namespace

int ZCConnection::run_handshake() {
    int rc = 0;
    if ((options & ZC_OPT_ISO) == 0 && endpoint.wait_readable(kGreetingWaitMs) == 0) {
        endpoint.close();
        rc = connect_step();
        if (rc == 0) options |= ZC_OPT_ISO;
    }
    if (rc == 0) rc = (options & ZC_OPT_ISO) ? iso_handshake() : greeting_or_wall();
    state = rc == 0 ? kReady : kBroken;
    return rc;
}

// A single byte 0x01 from a gateway cannot be told from a block header by
// read_first; it is taken for a block and the login that follows reads the
// greeting itself (and fails on a gateway). Nothing better can be decided
// from one byte.
int ZCConnection::greeting_or_wall() {
    int first = 0;
    int rc = buffer.read_first(first);
    if (rc != 0) return rc;
    if (first != 1) return wall_handshake();
    server_version = kGreetedVersion;
    rc = login();
    if (rc != 0) std::cerr << "login failed, error " << rc << std::endl;
    return rc;
}

// The gateway's first byte was consumed by read_first. If 0xFF is not
// echoed, a fresh socket gets one more chance with 0x01.
int ZCConnection::wall_handshake() {
    int rc = exchange_byte(0xFF);
    if (rc == 0) {
        handshake = 0x2FF;
    } else {
        endpoint.close();
        rc = connect_step();
        uint8_t first = 0;
        if (rc == 0) rc = buffer.read_raw_byte(first);
        if (rc == 0) rc = exchange_byte(0x01);
        if (rc != 0) return rc;
        handshake = 0x201;
    }
    options = (options & ~ZC_OPT_ISO) | ZC_OPT_WALL;
    buffer.set_protocol_mode(ZCBuffer::kWall);
    return 0;
}

int ZCConnection::iso_handshake() {
    if (exchange_byte(0x00) != 0) return -1;
    options = (options & ~ZC_OPT_WALL) | ZC_OPT_ISO;
    handshake = 0x100;
    buffer.set_protocol_mode(ZCBuffer::kIso);
    return 0;
}

// Sends `value` and expects it back within 400 ms: 0, else -1.
int ZCConnection::exchange_byte(uint8_t value) {
    if (endpoint.send_all(&value, 1) != 0) return -1;
    if (endpoint.wait_readable(kByteReplyWaitMs) != 1) return -1;
    uint8_t reply = 0;
    int length = 1;
    if (endpoint.receive(&reply, length) != 0 || length != 1) return -1;
    return reply == value ? 0 : -1;
}
