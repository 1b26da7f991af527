// The simulator's write, field-update and alarm commands pinned byte by
// byte from a hand-made raw client: the answer each write flag asks for,
// the acknowledge request as the library sends it, the alarm record layout
// in both time formats, and requests that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <variant>

#include "sim/raw_client.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_history.h"
#include "sim/zc_sim_plant.h"

namespace {

using rawc::Bytes;

constexpr uint32_t kMagic = 0x10203040;
constexpr uint32_t kClock = 1700000100;

struct Raw {
    explicit Raw(bool hs = true, zcsim::Gateway gateway = zcsim::Gateway::None)
        : server(config(hs, gateway)) {
        EXPECT_EQ(server.start(), 0);
        server.set_clock(kClock);
        client = std::make_unique<rawc::Client>(server.port());
        if (gateway == zcsim::Gateway::Iso) {
            client->send_byte(0);
            EXPECT_EQ(client->recv_byte(), 0);
        } else {
            EXPECT_EQ(client->login("sis", "deveruzer"), 0);
        }
    }
    static zcsim::Config config(bool hs, zcsim::Gateway gateway) {
        zcsim::Config c;
        c.hs = hs;
        c.gateway = gateway;
        return c;
    }
    int32_t id_of(const char* name) {
        auto obj = server.plant()->find_by_name(name);
        EXPECT_TRUE(obj.has_value());
        server.history()->set_period(obj->id, 0);
        return obj->id;
    }
    Bytes exchange(const Bytes& request) {
        Bytes reply;
        EXPECT_TRUE(client->send_block(request));
        EXPECT_TRUE(client->read_message(reply));
        return reply;
    }
    zcsim::Server server;
    std::unique_ptr<rawc::Client> client;
};

struct W {
    Bytes b;
    W& u8(uint8_t v) { b.push_back(v); return *this; }
    W& u16(uint16_t v) { rawc::put16(b, v); return *this; }
    W& u32(uint32_t v) { rawc::put32(b, v); return *this; }
    W& f32(float v) { uint32_t u; std::memcpy(&u, &v, 4); return u32(u); }
    W& f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return u32(static_cast<uint32_t>(u >> 32)).u32(static_cast<uint32_t>(u));
    }
};

// One point block: id, type 4, one record at `t`.
Bytes block(int32_t id, double t, double v) {
    return W().u32(static_cast<uint32_t>(id)).u8(4).u32(1).f64(t).u16(0).f64(v).b;
}

TEST(SimWritesRaw, EachFlagGetsItsAnswer) {
    Raw sim;
    const int32_t id = sim.id_of("UNIT1.BOILER.STEAM_P");
    Bytes items = block(id, 100, 1.5);
    Bytes unknown = block(0x7FFFFFF0, 100, 1.5);
    items.insert(items.end(), unknown.begin(), unknown.end());
    EXPECT_EQ(sim.exchange(rawc::command(130, 0x29000000, 1, 0, 2, items)),
              W().u32(kMagic).u32(0).u32(2).u32(0).u32(static_cast<uint32_t>(-10)).u32(kMagic).b);
    // 0x0008: nothing comes back, and the next request is answered in turn.
    ASSERT_TRUE(sim.client->send_block(rawc::command(130, 0x29000000, 1, 0x0008, 1, block(id, 101, 2))));
    EXPECT_FALSE(sim.client->readable_within(200));
    // 0x0100: one raw byte, outside the block framing.
    ASSERT_TRUE(sim.client->send_block(rawc::command(130, 0x29000000, 1, 0x0104, 1, block(id, 102, 3))));
    EXPECT_EQ(sim.client->recv_byte(), 0);
    EXPECT_FALSE(sim.client->readable_within(200));
    const auto written = sim.server.history()->written(id);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].time, 101);
    ASSERT_EQ(sim.server.history()->cache(id).size(), 1u);
    EXPECT_EQ(sim.server.history()->cache(id)[0].value, 3);
}

// The library's acknowledge request for two points (update flags 0x0200,
// "AS" int with a mask, value 0 under mask 0x20): "AS" bit 0x20 cleared on
// both, other bits kept; the reply carries a word, then the codes.
TEST(SimWritesRaw, AcknowledgeRequestClearsTheBit) {
    Raw sim;
    const int32_t a = sim.id_of("UNIT1.BOILER.DRUM_LVL");
    const int32_t b = sim.id_of("UNIT1.BOILER.STEAM_P");
    for (int32_t id : {a, b}) {
        auto obj = sim.server.plant()->find(id);
        obj->fields["AS"] = int64_t{0x61};
        zcsim::ObjectRec stored;
        ASSERT_EQ(sim.server.plant()->update(*obj, stored), 0);
    }
    W items;
    items.u32(1).u8('A').u8('S').u8(3).u8(4).u8(1).u32(static_cast<uint32_t>(a)).u32(static_cast<uint32_t>(b)).u16(0);
    items.u32(0).u32(0x20).u32(0).u32(0x20);
    EXPECT_EQ(sim.exchange(rawc::command(120, 0x28000000, 1, 0x0200, 2, items.b)),
              W().u32(kMagic).u32(0).u32(2).u32(0).u32(0).u32(0).u32(kMagic).b);
    for (int32_t id : {a, b})
        EXPECT_EQ(std::get<int64_t>(sim.server.plant()->find(id)->fields.at("AS")), 0x41);
}

TEST(SimWritesRaw, AlarmRecordsInBothTimeFormats) {
    for (bool hs : {true, false}) {
        SCOPED_TRACE(hs);
        Raw sim(hs);
        const int32_t id = sim.id_of("UNIT1.BOILER.BURNERS");  // I2, limits 0 and 12
        sim.server.history()->insert(id, {1700000000, 0x10, 5});
        // Bad quality 0x0200 is carried; 0x11 would read as alarm bits.
        sim.server.history()->insert(id, {1700000010, 0x0211, 13});
        W items;
        items.u32(1);
        hs ? items.f64(1699999000).f64(1700000050) : items.u32(1699999000).u32(1700000050);
        items.u32(static_cast<uint32_t>(id));
        W want;
        want.u32(kMagic).u32(0).u32(1);
        if (hs)
            want.f64(1700000010).f64(0).f64(0);
        else
            want.u32(1700000010).u32(0).u32(0);
        want.u32(static_cast<uint32_t>(id)).u8(0x22).u8(0).u16(0x02A8).u16(13).u16(0).u32(kMagic);
        EXPECT_EQ(sim.exchange(rawc::command(110, 0x2A000000, 1, 0, 1, items.b)), want.b);
    }
}

TEST(SimWritesRaw, UnreadableRequestsAreRefused) {
    Raw sim;
    const int32_t id = sim.id_of("UNIT1.BOILER.STEAM_P");
    const Bytes error = W().u32(kMagic).u32(0xFFFFFFFF).u32(0).u32(kMagic).b;
    const Bytes bad_type = W().u32(static_cast<uint32_t>(id)).u8(5).u32(0).b;
    EXPECT_EQ(sim.exchange(rawc::command(130, 0x29000000, 1, 0, 1, bad_type)), error);
    W separator;
    separator.u32(1).u8('A').u8('S').u8(3).u8(4).u8(0).u32(static_cast<uint32_t>(id)).u16(1).u32(0);
    EXPECT_EQ(sim.exchange(rawc::command(120, 0x28000000, 1, 0, 1, separator.b)), error);
    W width;
    width.u32(1).u8('A').u8('S').u8(3).u8(2).u8(0).u32(static_cast<uint32_t>(id)).u16(0).u16(0);
    EXPECT_EQ(sim.exchange(rawc::command(120, 0x28000000, 1, 0, 1, width.b)), error);
    EXPECT_EQ(sim.exchange(rawc::command(110, 0x2A000000, 1, 0, 1, W().u32(2).u32(static_cast<uint32_t>(id)).b)), error);
    // A count beyond the records sent.
    EXPECT_EQ(sim.exchange(rawc::command(130, 0x29000000, 1, 0, 2, block(id, 1, 1))), error);
    EXPECT_TRUE(sim.server.history()->written(id).size() <= 1u);
}

TEST(SimWritesRaw, GatewayAlarmWriteAnswersOneByte) {
    Raw sim(true, zcsim::Gateway::Iso);
    const int32_t id = sim.id_of("UNIT1.BOILER.STEAM_P");
    W items;
    items.u8(4).u32(static_cast<uint32_t>(id)).f64(1700000000).u16(7).f64(19.5);
    ASSERT_TRUE(sim.client->send_block(rawc::command(120, 0x2A000000, 1, 0x0100, 1, items.b)));
    EXPECT_EQ(sim.client->recv_byte(), 0);
    W read;
    read.u32(1).f64(1699999999).f64(1700000001).u32(static_cast<uint32_t>(id));
    W want;
    want.u32(kMagic).u32(0).u32(1).f64(1700000000).f64(0).f64(0).u32(static_cast<uint32_t>(id));
    want.u8(0x24).u8(0).u16(7).f32(19.5f).u32(kMagic);
    EXPECT_EQ(sim.exchange(rawc::command(110, 0x2A000000, 1, 0, 1, read.b)), want.b);
}

}  // namespace
