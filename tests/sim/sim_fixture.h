// Shared pieces of the simulator tests: a started server and a logged-in
// raw client.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "raw_client.h"
#include "sim/zc_sim.h"

namespace simtest {

constexpr uint32_t kMagic = 0x10203040;
constexpr uint32_t kClock = 0x65432100;

inline zcsim::Config config_with(uint32_t version = 0x50001) {
    zcsim::Config c;
    c.server_version = version;
    return c;
}

// A started server with a fixed clock.
struct Sim {
    explicit Sim(zcsim::Config c = {}) : server(std::move(c)) {
        started = server.start() == 0;
        server.set_clock(kClock);
    }
    uint16_t port() const { return server.port(); }
    zcsim::Server server;
    bool started = false;
};

inline std::unique_ptr<rawc::Client> logged_in(uint16_t port, const std::string& user = "sis",
                                               const std::string& password = "deveruzer") {
    auto c = std::make_unique<rawc::Client>(port);
    EXPECT_TRUE(c->connected());
    EXPECT_EQ(c->login(user, password), 0);
    return c;
}

inline rawc::Bytes words(std::initializer_list<uint32_t> ws) {
    rawc::Bytes b;
    for (uint32_t w : ws) rawc::put32(b, w);
    return b;
}

inline rawc::Bytes time_request() { return rawc::command(110, 0x44000000, 0, 0, 0); }
inline rawc::Bytes time_reply(uint32_t t = kClock) { return words({kMagic, 0, 1, 0, t, kMagic}); }
inline rawc::Bytes error_reply() { return words({kMagic, 0xFFFFFFFF, 0, kMagic}); }

// Sends one single-block request and reads one reply message.
inline rawc::Bytes round_trip(rawc::Client& c, const rawc::Bytes& request, uint8_t compression = 0) {
    rawc::Bytes reply;
    EXPECT_TRUE(c.send_block(request, compression));
    EXPECT_TRUE(c.read_message(reply));
    return reply;
}

}  // namespace simtest
