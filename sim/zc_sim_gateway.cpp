#include "sim/zc_sim_gateway.h"

#include "sim/zc_sim_net.h"

namespace zcsim {
namespace {

bool exchange_byte(int fd, uint8_t& got) { return net::recv_exact(fd, &got, 1) == 0; }

bool echo(int fd, uint8_t b) { return net::send_all(fd, &b, 1) == 0; }

// Iso: silent until the client's 0x00, which is echoed.
bool iso(int fd, uint8_t& marker) {
    uint8_t b = 0;
    if (!exchange_byte(fd, b) || b != 0x00) return false;
    marker = 0x00;
    return echo(fd, b);
}

// Wall: a byte first, then the client's 0xFF (first exchange) or 0x01
// (second exchange) is echoed. With `refuse_first`, 0xFF is answered with
// 0x00, which the client takes as a failed exchange.
bool wall(int fd, bool refuse_first, uint8_t& marker) {
    uint8_t b = 0;
    if (!echo(fd, kWallHello) || !exchange_byte(fd, b)) return false;
    if (b == 0xFF && refuse_first) {
        echo(fd, 0x00);
        return false;
    }
    if (b != 0xFF && b != 0x01) return false;
    marker = b;
    return echo(fd, b);
}

}  // namespace

bool gateway_handshake(int fd, Gateway mode, uint8_t& marker) {
    switch (mode) {
        case Gateway::Iso: return iso(fd, marker);
        case Gateway::Wall: return wall(fd, false, marker);
        case Gateway::WallSecond: return wall(fd, true, marker);
        case Gateway::None: break;
    }
    return false;
}

}  // namespace zcsim
