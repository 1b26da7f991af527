// Current values end to end against the simulator and its default plant:
// every point type by id and by name in both time formats, per-item errors
// on old and new servers, writes read back in every form, and the gateway
// one-byte answers. Expected values are computed here from the plant's
// signal definitions, not by the simulator's own code.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/zc_sim.h"
#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

using zcsim::Config;
using zcsim::Gateway;

constexpr uint32_t kClock = 1700000123;

// One point of each type, all on the first server of the default plant.
const char* const kPoints[5] = {
    "UNIT1.BOILER.DRUM_LVL",     // AX, sine
    "UNIT1.BOILER.FEED_PUMP_A",  // DX, square
    "UNIT1.BOILER.BURNERS",      // I2, constant
    "UNIT1.TURBINE.HOURS",       // I4, ramp
    "UNIT1.BOILER.STEAM_P",      // R8, sine
};

double p(const zcsim::Signal& s, const char* key, double fallback = 0) {
    auto it = s.params.find(key);
    return it == s.params.end() ? fallback : it->second;
}

// The signal's value at t, held as a point of `type` holds it.
double expected_value(const zcsim::Signal& s, int type, double t) {
    const double pi = std::acos(-1.0);
    double v = 0;
    if (s.kind == "sine")
        v = p(s, "offset") + p(s, "amplitude") * std::sin(2 * pi * (t + p(s, "phase")) / p(s, "period"));
    else if (s.kind == "ramp")
        v = p(s, "from") + (p(s, "to") - p(s, "from")) * std::fmod(t / p(s, "period"), 1.0);
    else if (s.kind == "square")
        v = std::fmod((t + p(s, "phase")) / p(s, "period"), 1.0) < p(s, "duty", 0.5) ? p(s, "high", 1)
                                                                                     : p(s, "low", 0);
    else if (s.kind == "constant")
        v = p(s, "value");
    else
        ADD_FAILURE() << "no expectation for a " << s.kind << " signal";
    switch (type) {
        case 0: return static_cast<float>(v);
        case 1: return v != 0 ? 1 : 0;
        case 2: case 3: return std::trunc(v);
        default: return v;
    }
}

struct SimCase {
    uint32_t version;
    bool hs;
};

std::string case_name(const testing::TestParamInfo<SimCase>& info) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "v%X_%s", info.param.version, info.param.hs ? "double" : "int");
    return buf;
}

class RtSim : public ::testing::TestWithParam<SimCase> {
protected:
    void SetUp() override { start(GetParam().version, GetParam().hs); }
    void TearDown() override {
        zc2_close(client);
        if (sim) sim->stop();
    }
    void start(uint32_t version, bool hs, Gateway gateway = Gateway::None) {
        Config config;
        config.server_version = version;
        config.hs = hs;
        config.gateway = gateway;
        sim = std::make_unique<zcsim::Server>(config);
        ASSERT_EQ(sim->start(), 0) << sim->plant_error();
        sim->set_clock(kClock);
        // 0x400: no scheme step; every request goes to this server. Behind an
        // iso gateway the client says so; times follow the greeting, or, on
        // gateways, the option bits.
        int options = 0x400 | (gateway == Gateway::Iso ? 0x1 : 0) | (hs ? 0 : 0x40);
        client = zc2_init(options, "127.0.0.1", sim->port(), 2, nullptr, "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
        ASSERT_EQ(zc2_get_time_width(client), hs ? 8 : 4);
    }
    zcsim::ObjectRec point(const char* name) const {
        auto rec = sim->plant()->find_by_name(name);
        EXPECT_TRUE(rec.has_value()) << name;
        return rec.value_or(zcsim::ObjectRec{});
    }
    // Whole seconds on a connection with 4-byte times.
    double on_wire(double t) const { return GetParam().hs ? t : std::trunc(t); }

    std::unique_ptr<zcsim::Server> sim;
    ZCClient* client = nullptr;
};

TEST_P(RtSim, ReadsEveryTypeByIdAndByName) {
    int ids[5];
    double want[5];
    for (int i = 0; i < 5; ++i) {
        zcsim::ObjectRec rec = point(kPoints[i]);
        ASSERT_EQ(rec.kind, 0x20 + i) << kPoints[i];
        ASSERT_TRUE(rec.signal.has_value());
        ids[i] = rec.id;
        want[i] = expected_value(*rec.signal, i, kClock);
    }
    ZCGroup* group = zc2_new_group();
    for (const char* name : kPoints) {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        zc2_add_group_point(group, lower.c_str());
    }
    for (bool by_name : {false, true}) {
        SCOPED_TRACE(by_name ? "by name" : "by id");
        double times[5], values[5];
        short status[5];
        int types[5];
        int rc = by_name ? zc2_get_value_byname(client, group, times, status, values, types)
                         : zc2_get_value_type(client, 5, ids, times, status, values, types);
        ASSERT_EQ(rc, 0);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(kPoints[i]);
            EXPECT_EQ(times[i], kClock);
            EXPECT_EQ(values[i], want[i]);
            // A digital point's bit shows in bit 0 of its status as well.
            EXPECT_EQ(status[i], i == 1 ? static_cast<short>(want[i]) : 0);
            EXPECT_EQ(types[i], by_name ? 0 : i);
        }
    }
    zc2_free_group(group);
}

// Unknown ids and objects that are not points come back as items without a
// value: the code after the tag from 0x30100 on, in the tag itself before.
TEST_P(RtSim, ItemsWithoutValueCarryTheServersCode) {
    const int ids[4] = {point(kPoints[0]).id, 0x003FFFFF, point("UNIT1").id, point(kPoints[4]).id};
    double times[4], values[4];
    short status[4];
    int errors[4];
    ASSERT_EQ(zc2_get_value_byid(client, 4, ids, times, status, values, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[3], 0);
    for (int i : {1, 2}) {
        EXPECT_EQ(errors[i], -10);
        EXPECT_EQ(status[i], static_cast<short>(0x8000));
        EXPECT_EQ(times[i], 0);
        EXPECT_EQ(values[i], 0);
    }
    EXPECT_EQ(zc2_status(client), 0);
}

// Each write form, then a read of the same points.
TEST_P(RtSim, WritesReadBack) {
    const bool new_forms = GetParam().version >= 0x30200;
    int ids[5];
    for (int i = 0; i < 5; ++i) ids[i] = point(kPoints[i]).id;
    const double t = 1700001234.75;
    int errors[2] = {99, 99};

    // AX and an unknown id in one request: codes per item.
    const int ax[2] = {ids[0], 0x003FFFFF};
    const short ax_status[2] = {0x42, 0};
    const double ax_values[2] = {12.25, 1};
    ASSERT_EQ(zc2_write_value(client, 0, 2, ax, t, ax_status, ax_values, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], -10);
    // DX with a status whose bit 0 differs from the value.
    const short dx_status = 0x1234;
    const double one = 1;
    ASSERT_EQ(zc2_write_value_tm(client, 1, 1, &ids[1], &t, &dx_status, &one, errors), 0);
    // I2 written as R8: the point keeps what an I2 holds.
    const short i2_status = 7;
    const double i2_value = -123.9;
    ASSERT_EQ(zc2_write_value_tm(client, 4, 1, &ids[2], &t, &i2_status, &i2_value, errors), 0);
    // I4 by name.
    const char* i4_name[1] = {"unit1.turbine.hours"};
    const char* exact_name[1] = {kPoints[3]};
    const short i4_status = 8;
    const double i4_value = 123456;
    ASSERT_EQ(zc2_write_value_tm_byname(client, 3, 1, i4_name, &t, &i4_status, &i4_value, errors), 0);
    EXPECT_EQ(errors[0], -10);  // names are sent as given: lower case is no point
    ASSERT_EQ(zc2_write_value_tm_byname(client, 3, 1, exact_name, &t, &i4_status, &i4_value, errors), 0);
    EXPECT_EQ(errors[0], 0);
    // R8 at two times with one point: the last write stands.
    const double r8_times[2] = {t - 10, t + 1};
    const double r8_values[2] = {1.5, 2.5};
    int error = 99;
    int rc = zc2_write_value_one(client, 4, 2, ids[4], r8_times, r8_values, &error);
    ASSERT_EQ(rc, new_forms ? 0 : -11);
    EXPECT_EQ(error, new_forms ? 0 : 99);

    double times[5], values[5];
    short status[5];
    int codes[5];
    ASSERT_EQ(zc2_get_value_byid(client, 5, ids, times, status, values, codes), 0);
    const double want_values[5] = {12.25, 1, -123, 123456,
                                   new_forms ? 2.5 : expected_value(*point(kPoints[4]).signal, 4, kClock)};
    const short want_status[5] = {0x42, 0x1235, 7, 8, 0};
    const double want_times[5] = {on_wire(t), on_wire(t), on_wire(t), on_wire(t),
                                  new_forms ? on_wire(t + 1) : kClock};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kPoints[i]);
        EXPECT_EQ(codes[i], 0);
        EXPECT_EQ(values[i], want_values[i]);
        EXPECT_EQ(status[i], want_status[i]);
        EXPECT_EQ(times[i], want_times[i]);
    }

    // Values only: one time for all, status 0.
    const double only[2] = {-7.5, 0};
    const int only_ids[2] = {ids[0], ids[1]};
    ASSERT_EQ(zc2_write_value_only(client, 0, 2, only_ids, t + 5, nullptr, only), new_forms ? 0 : -11);
    if (new_forms) {
        ASSERT_EQ(zc2_get_value_byid(client, 2, only_ids, times, status, values, codes), 0);
        EXPECT_EQ(values[0], -7.5);
        EXPECT_EQ(status[0], 0);
        EXPECT_EQ(times[0], on_wire(t + 5));
        EXPECT_EQ(values[1], 0);
    }
    EXPECT_EQ(zc2_status(client), 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, RtSim,
                         testing::Values(SimCase{0x30000, false}, SimCase{0x30000, true},
                                         SimCase{0x30100, false}, SimCase{0x30200, true},
                                         SimCase{0x50001, false}, SimCase{0x50001, true}),
                         case_name);

// Behind a gateway a write is answered by one byte: the call returns 0 and
// leaves the codes alone; the value is there when read back.
class RtSimGateway : public RtSim {
protected:
    void SetUp() override {}
};

TEST_P(RtSimGateway, WritesAnsweredByOneByte) {
    for (Gateway gateway : {Gateway::Iso, Gateway::Wall}) {
        SCOPED_TRACE(gateway == Gateway::Iso ? "iso" : "wall");
        start(0x50001, GetParam().hs, gateway);
        EXPECT_EQ(zc2_version(client), 0x30000);
        const int id = point(kPoints[0]).id;
        const double t = 1700000500;
        const short status = 3;
        const double value = 4.5;
        int errors[1] = {99};
        ASSERT_EQ(zc2_write_value(client, 0, 1, &id, t, &status, &value, errors), 0);
        EXPECT_EQ(errors[0], 99);
        const char* names[1] = {kPoints[2]};
        const double i2 = 11;
        ASSERT_EQ(zc2_write_value_tm_byname(client, 2, 1, names, &t, &status, &i2, errors), 0);
        EXPECT_EQ(errors[0], 99);
        const int ids[3] = {id, point(kPoints[2]).id, 0x003FFFFF};
        double times[3], values[3];
        short st[3];
        int codes[3];
        ASSERT_EQ(zc2_get_value_byid(client, 3, ids, times, st, values, codes), 0);
        EXPECT_EQ(values[0], 4.5);
        EXPECT_EQ(st[0], 3);
        EXPECT_EQ(times[0], t);
        EXPECT_EQ(values[1], 11);
        EXPECT_EQ(codes[2], -10);  // the tag alone, as from an old server
        // The newer forms are not for servers without a greeting.
        EXPECT_EQ(zc2_write_value_one(client, 0, 1, id, &t, &value, errors), -11);
        EXPECT_EQ(zc2_status(client), 0);
        zc2_close(client);
        client = nullptr;
        sim->stop();
    }
}

INSTANTIATE_TEST_SUITE_P(Times, RtSimGateway,
                         testing::Values(SimCase{0x50001, false}, SimCase{0x50001, true}),
                         case_name);

// With the scheme and tree loaded, the database number in each head is the
// one the tree gives: by id the first id's, by name the first name's (the
// primary connection's lookup for reads, the routed connection's own tree
// for writes). The simulator's handlers are wrapped to record the heads.
TEST(RtSimCluster, HeadsCarryTheTreesDatabaseNumbers) {
    zcsim::Server sim(Config{});
    std::mutex mutex;
    std::vector<std::pair<uint32_t, uint16_t>> heads;  // (command, database)
    for (uint32_t command : {110u, 120u}) {
        zcsim::Handler inner = *sim.handlers().find(command, 0x23);
        sim.handlers().add(command, 0x23, [inner, &mutex, &heads](zcsim::Context& ctx, const zcsim::Request& req,
                                                                  zcsim::Reply& r) {
            {
                std::lock_guard lock(mutex);
                heads.emplace_back(req.command, req.database);
            }
            return inner(ctx, req, r);
        });
    }
    ASSERT_EQ(sim.start(), 0) << sim.plant_error();
    ZCClient* client = zc2_init(0, "127.0.0.1", sim.port(), 2, nullptr, "deveruzer", nullptr, 0);
    ASSERT_NE(client, nullptr);
    const char* first = "UNIT2.TURBINE.SPEED";  // database number 2
    const int unit2 = sim.plant()->find_by_name(first)->id;
    const int unit1 = sim.plant()->find_by_name(kPoints[2])->id;
    ASSERT_EQ(unit2 >> 21, 2);

    ZCGroup* group = zc2_new_group();
    zc2_add_group_point(group, first);
    zc2_add_group_point(group, kPoints[2]);
    double times[2], values[2];
    short status[2];
    int errors[2];
    ASSERT_EQ(zc2_get_value_byname(client, group, times, status, values, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(values[1], 8);  // BURNERS: constant 8
    const int ids[2] = {unit2, unit1};
    ASSERT_EQ(zc2_get_value_byid(client, 2, ids, times, status, values, errors), 0);
    const char* names[2] = {first, kPoints[2]};
    const double t[2] = {1, 2};
    const short st[2] = {0, 0};
    const double v[2] = {3000.5, 9};
    ASSERT_EQ(zc2_write_value_tm_byname(client, 0, 2, names, t, st, v, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], 0);
    // An unknown database: refused before anything is sent.
    ZCGroup* unknown = zc2_new_group();
    zc2_add_group_point(unknown, "NOWHERE.X.Y");
    const char* unknown_name[1] = {"NOWHERE.X.Y"};
    EXPECT_EQ(zc2_get_value_byname(client, unknown, times, status, values, errors), -10);
    EXPECT_EQ(zc2_write_value_tm_byname(client, 0, 1, unknown_name, t, st, v, errors), -10);
    zc2_free_group(unknown);
    zc2_free_group(group);
    zc2_close(client);
    sim.stop();
    const std::vector<std::pair<uint32_t, uint16_t>> want = {{110, 2}, {110, 2}, {120, 2}};
    EXPECT_EQ(heads, want);
}

}  // namespace
