// The gateway handshakes as a gateway plays them: single raw bytes before
// any block.
#pragma once

#include <cstdint>

#include "sim/zc_sim.h"

namespace zcsim {

// The byte a wall gateway sends first on every connection.
constexpr uint8_t kWallHello = 0x07;

// True when the exchange succeeded; `marker` receives the byte agreed on
// (0x00 iso, 0xFF or 0x01 wall). False closes the connection.
bool gateway_handshake(int fd, Gateway mode, uint8_t& marker);

}  // namespace zcsim
