// The gateway handshakes and the gateway form of the system time, byte by
// byte.
#include "sim_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

// Checks the gateway handshakes the simulator can run instead of a login, and the gateway form of
// the system time. In that form the clock arrives as 32 single bytes, one per bit, each
// acknowledged by the client. gateway() builds a config with only the gateway kind set.
// read_gateway_time sends the 0x45 request with flag 0x100 and rebuilds the clock from the byte
// stream. The result is compared with kClock, or with 0 where the gateway's marker byte is itself
// 0x00.
zcsim::Config gateway(zcsim::Gateway g) {
    zcsim::Config c;
    c.gateway = g;
    return c;
}

// Reads the 32 acknowledged bytes of the gateway time, answering each with
// 0x00; every byte must be 0 or `marker`.
bool read_gateway_time(rawc::Client& c, uint8_t marker, uint32_t& t) {
    if (!c.send_block(rawc::command(110, 0x45000000, 0, 0x100, 0))) return false;
    t = 0;
    for (int i = 0; i < 32; ++i) {
        int b = c.recv_byte();
        if (b < 0 || (b != 0 && b != marker)) return false;
        // Bits arrive most significant first: shifting left before OR-ing puts the first byte in
        // bit 31, so kClock 0x65432100 arrives as 0, 1, 1, 0, ... and t ends equal to it.
        t = t << 1 | (b != 0 ? 1u : 0u);
        // The next bit comes only after this acknowledgement; GatewayTimeNeedsEveryAcknowledgement
        // shows the server closing on any other byte.
        if (!c.send_byte(0x00)) return false;
    }
    return true;
}

TEST(SimGateway, IsoIsSilentAndEchoesZero) {
    Sim sim(gateway(zcsim::Gateway::Iso));
    ASSERT_TRUE(sim.started);
    {
        // What a client does first: wait, see nothing, give up.
        rawc::Client first(sim.port());
        // The iso gateway writes nothing until the client writes first, so a client that only
        // waits sees silence.
        EXPECT_FALSE(first.readable_within(600));
    }
    rawc::Client c(sim.port());
    ASSERT_TRUE(c.send_byte(0x00));
    EXPECT_EQ(c.recv_byte(), 0x00);
    // The iso gateway byte is 0x00 itself, so every time bit arrives as 0.
    uint32_t t = 1;
    ASSERT_TRUE(read_gateway_time(c, 0x00, t));
    EXPECT_EQ(t, 0u);
    // Framed requests follow without a login.
    EXPECT_EQ(round_trip(c, time_request()), error_reply());
    auto st = sim.server.stats();
    // Neither login counter moves: the handshake takes the place of the login altogether.
    EXPECT_EQ(st.logins_ok + st.logins_failed, 0);
    EXPECT_EQ(st.time_requests, 1);
}

TEST(SimGateway, IsoClosesOnAnyOtherByte) {
    Sim sim(gateway(zcsim::Gateway::Iso));
    ASSERT_TRUE(sim.started);
    rawc::Client c(sim.port());
    ASSERT_TRUE(c.send_byte(0x01));
    EXPECT_EQ(c.read_to_eof().size(), 0u);
}

TEST(SimGateway, SilentFaultBehavesAsIso) {
    zcsim::Config cfg;
    cfg.faults.silent = true;
    Sim sim(cfg);
    ASSERT_TRUE(sim.started);
    rawc::Client c(sim.port());
    EXPECT_FALSE(c.readable_within(600));
    ASSERT_TRUE(c.send_byte(0x00));
    EXPECT_EQ(c.recv_byte(), 0x00);
    // Clearing the switch shows on the next connection, which gets the normal greeting and accepts
    // a login.
    sim.server.set_faults({});
    rawc::Client normal(sim.port());
    EXPECT_EQ(normal.login("sis", "deveruzer"), 0);
}

TEST(SimGateway, WallExchangesFF) {
    Sim sim(gateway(zcsim::Gateway::Wall));
    ASSERT_TRUE(sim.started);
    rawc::Client c(sim.port());
    EXPECT_EQ(c.recv_byte(), 0x07);
    ASSERT_TRUE(c.send_byte(0xFF));
    EXPECT_EQ(c.recv_byte(), 0xFF);
    uint32_t t = 0;
    ASSERT_TRUE(read_gateway_time(c, 0xFF, t));
    EXPECT_EQ(t, kClock);
}

TEST(SimGateway, WallSecondRefusesFFThenExchanges01) {
    Sim sim(gateway(zcsim::Gateway::WallSecond));
    ASSERT_TRUE(sim.started);
    {
        rawc::Client first(sim.port());
        EXPECT_EQ(first.recv_byte(), 0x07);
        ASSERT_TRUE(first.send_byte(0xFF));
        // 0xFF is the byte the plain wall gateway accepts; this kind refuses it on the first
        // connection and then closes.
        EXPECT_NE(first.recv_byte(), 0xFF);
        EXPECT_TRUE(first.closed_within(3000));
    }
    rawc::Client c(sim.port());
    EXPECT_EQ(c.recv_byte(), 0x07);
    ASSERT_TRUE(c.send_byte(0x01));
    EXPECT_EQ(c.recv_byte(), 0x01);
    uint32_t t = 0;
    ASSERT_TRUE(read_gateway_time(c, 0x01, t));
    EXPECT_EQ(t, kClock);
}

TEST(SimGateway, GatewayTimeNeedsEveryAcknowledgement) {
    Sim sim(gateway(zcsim::Gateway::Wall));
    ASSERT_TRUE(sim.started);
    rawc::Client c(sim.port());
    EXPECT_EQ(c.recv_byte(), 0x07);
    ASSERT_TRUE(c.send_byte(0xFF));
    EXPECT_EQ(c.recv_byte(), 0xFF);
    ASSERT_TRUE(c.send_block(rawc::command(110, 0x45000000, 0, 0x100, 0)));
    // Only the arrival of a first bit byte matters here, not its value.
    EXPECT_GE(c.recv_byte(), 0);
    ASSERT_TRUE(c.send_byte(0x55));  // not an acknowledgement
    EXPECT_TRUE(c.closed_within(3000));
}

TEST(SimGateway, NormalTimeFormsAreRefusedOnGateways) {
    Sim sim(gateway(zcsim::Gateway::Wall));
    ASSERT_TRUE(sim.started);
    rawc::Client c(sim.port());
    EXPECT_EQ(c.recv_byte(), 0x07);
    ASSERT_TRUE(c.send_byte(0xFF));
    EXPECT_EQ(c.recv_byte(), 0xFF);
    EXPECT_EQ(round_trip(c, time_request()), error_reply());
    EXPECT_EQ(round_trip(c, rawc::command(110, 0x45000000, 0, 0, 0)), error_reply()) << "flag 0x100 missing";
}

}  // namespace
