// The connect step of ZCConnection::open: TCP connect with the connect
// timeout rule, then a clean slate for the handshake.
#include <iostream>

#include "connection/zc_connection.h"

int zc_connect_timeout_ms(uint32_t options, int timeout) {
    if (options & ZC_OPT_FAST_CONNECT) return 50;
    if (timeout > 0) {
        // Large timeouts would overflow timeout * 100; anything past
        // INT_MAX / 100 seconds is "wait as long as the system lets us".
        long long ms = static_cast<long long>(timeout) * 100;
        if (ms < 500) return 500;
        return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
    }
    return 3000;
}

// `connect` closes any socket still open, so the blocking mode of an old
// socket needs no switching here; the endpoint applies the timeout to the
// new one.
int ZCConnection::connect_step() {
    endpoint.timeout = timeout;
    int rc = endpoint.connect(host.c_str(), port, zc_connect_timeout_ms(options, timeout));
    if (rc != 0) {
        state = kBroken;
        if (options & ZC_OPT_TRACE_CONNECT) {
            std::cerr << "connect: " << host << ", port: " << port << ", error: " << rc
                      << std::endl;
        }
        return rc;
    }
    // A `wall` result of an earlier handshake is forgotten, a forced `iso`
    // is kept.
    options = (options & ~ZC_OPT_GATEWAY_MASK) | (options & ZC_OPT_ISO);
    handshake = (options & ZC_OPT_ISO) ? 0x100 : 0;
    buffer.set_protocol_mode(static_cast<int>(options & ZC_OPT_GATEWAY_MASK));
    buffer.reset(3);
    // The stream's closed flag may still record a peer that went away on the
    // previous socket; binding again makes the stream usable on the new one.
    stream.bind(&endpoint);
    return 0;
}
