// Status commands and control writes end to end against the simulator:
// a forced point reads back forced (current value, history and alarms) until
// the force is cleared; status bits set and cleared; the whole-word write;
// per-point codes for unknown points; _tags and id forms agree; control
// writes recorded with their flag and read back; gateway prefixes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "sim/zc_sim_values.h"
#include "zcapi4.h"

namespace {

constexpr uint32_t kClock = 1700000000;  // a multiple of the 10 s history grid
const char kSteam[] = "UNIT1.BOILER.STEAM_P";  // R8, sine, limits 0..100
const char kDrum[] = "UNIT1.BOILER.DRUM_LVL";  // AX
// An id that no plant point has; the server answers -10 for it.
constexpr int kUnknownId = 0x7FE00001;

class ControlSim : public ::testing::Test {
protected:
    void SetUp() override { start(zcsim::Gateway::None); }
    void TearDown() override {
        zc2_close(client);
        if (sim) sim->stop();
    }
    // Starts a simulator with the given gateway, pins its clock to kClock, and connects a client.
    // The assertions end the test if either step fails.
    void start(zcsim::Gateway gateway) {
        zcsim::Config config;
        config.gateway = gateway;
        sim = std::make_unique<zcsim::Server>(config);
        ASSERT_EQ(sim->start(), 0) << sim->plant_error();
        sim->set_clock(kClock);
        client = zc2_init(0x400, "127.0.0.1", sim->port(), 2, nullptr, "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
    }
    // Resolves a plant name to its id through the simulator. A missing name fails the test and
    // yields 0.
    int id_of(const char* name) const {
        auto rec = sim->plant()->find_by_name(name);
        EXPECT_TRUE(rec.has_value()) << name;
        return rec ? rec->id : 0;
    }
    struct Current {
        double time = 0;
        short status = 0;
        double value = 0;
    };
    // Reads one point's current value by id and expects its per-point error to be 0.
    Current read(int id) {
        Current c;
        int err = 7;
        EXPECT_EQ(zc2_get_value_byid(client, 1, &id, &c.time, &c.status, &c.value, &err), 0);
        EXPECT_EQ(err, 0);
        return c;
    }
    // Raw history records of one point in [begin, end].
    std::vector<std::pair<short, double>> history(int id, double begin, double end) {
        std::vector<std::pair<short, double>> out;
        int mode = 0, err = 7;
        ZCResult* result = nullptr;
        // The records come back through a result that is drained until zc2_fetch_timed_value stops
        // returning 1, and is then freed.
        EXPECT_EQ(zc2_get_history_byid(client, 1, &id, &mode, begin, end, 1, &result, &err), 0);
        double t;
        short s;
        double v;
        while (zc2_fetch_timed_value(result, &t, &s, &v) == 1) out.push_back({s, v});
        zc2_free_result(result);
        return out;
    }

    std::unique_ptr<zcsim::Server> sim;
    ZCClient* client = nullptr;
};

TEST_F(ControlSim, ForcedUntilClearedInValueHistoryAndAlarms) {
    int id = id_of(kSteam);
    const double signal_before = read(id).value;
    double forced = 1000;  // above "HL" 100: an alarm while forced
    int result = 7;
    ASSERT_EQ(zc2_force(client, 1, &id, &forced, &result), 0);
    EXPECT_EQ(result, 0);
    Current now = read(id);
    EXPECT_EQ(now.value, 1000);
    // Bit 0x0100 is the force bit that this test and the ones below check.
    EXPECT_EQ(now.status & 0x0100, 0x0100);

    sim->set_clock(kClock + 60);  // the signal moves on; the point does not
    EXPECT_EQ(read(id).value, 1000);
    // Every history record in the forced minute holds 1000 with the force bit set.
    for (auto [status, value] : history(id, kClock, kClock + 60)) {
        EXPECT_EQ(value, 1000);
        EXPECT_EQ(status & 0x0100, 0x0100);
    }
    ZCResult* alarms = nullptr;
    ASSERT_EQ(zc2_get_real_alarm_byid(client, 1, &id, &alarms), 0);
    ZCAlarmValue a;
    ASSERT_EQ(zc2_alarm_fetch_value(alarms, &a), 1);
    EXPECT_EQ(a.AV, 1000);
    EXPECT_EQ(a.DS & 0x0188, 0x0188);  // active, high, forced
    zc2_alarm_free_result(alarms);

    ASSERT_EQ(zc2_clear_force(client, 1, &id, &result), 0);
    EXPECT_EQ(result, 0);
    // The clock moves on after the clear, which happened at kClock + 60.
    sim->set_clock(kClock + 120);
    now = read(id);
    EXPECT_EQ(now.status & 0x0100, 0);
    EXPECT_NE(now.value, 1000);
    // The history starts at kClock + 70, the first 10 s grid point after the clear, so the record
    // taken while forced is left out.
    for (auto [status, value] : history(id, kClock + 70, kClock + 120)) {
        EXPECT_EQ(status & 0x0100, 0);
        EXPECT_NE(value, 1000);
    }
    // The live signal was never 1000, so the checks above really tell a forced value from a live
    // one.
    EXPECT_NE(signal_before, 1000);
}

TEST_F(ControlSim, StatusBitsSetAndClearedByCommand) {
    int id = id_of(kDrum);
    int result = 7;
    // zc2_custom_control with flag 1 sets 0x2000. Command 2 with flag 7 then sets 0x0040 beside
    // it, and flag 0 clears only 0x0040. custom_control with flag 0 finally clears 0x2000.
    ASSERT_EQ(zc2_custom_control(client, 1, &id, 1, &result), 0);
    EXPECT_EQ(read(id).status & 0x2000, 0x2000);
    ASSERT_EQ(zc2_command(client, 2, 1, &id, 7, nullptr, &result), 0);
    EXPECT_EQ(read(id).status & 0x2040, 0x2040);
    ASSERT_EQ(zc2_command(client, 2, 1, &id, 0, nullptr, &result), 0);
    EXPECT_EQ(read(id).status & 0x2040, 0x2000);
    ASSERT_EQ(zc2_custom_control(client, 1, &id, 0, &result), 0);
    EXPECT_EQ(read(id).status & 0x2040, 0);
    EXPECT_EQ(result, 0);
}

TEST_F(ControlSim, WholeWordWriteEndsTheForce) {
    int id = id_of(kSteam);
    double v = 55, w = 12.25;
    int result = 7;
    ASSERT_EQ(zc2_force(client, 1, &id, &v, &result), 0);
    // Forcing and then setting 0x2000 leaves two bits in the word. Command 6 replaces all of it:
    // the value becomes 12.25 and the status 0, so the force bit is gone too.
    ASSERT_EQ(zc2_custom_control(client, 1, &id, 1, &result), 0);
    ASSERT_EQ(zc2_command(client, 6, 1, &id, 0, &w, &result), 0);
    EXPECT_EQ(result, 0);
    Current now = read(id);
    EXPECT_EQ(now.value, 12.25);
    EXPECT_EQ(now.status, 0);
}

TEST_F(ControlSim, UnknownPointsGetTheirCode) {
    // The unknown id sits between two real ones, to show that its -10 does not stop the points
    // after it.
    int ids[3] = {id_of(kSteam), kUnknownId, id_of(kDrum)};
    double values[3] = {1, 2, 3};
    int results[3] = {7, 7, 7};
    ASSERT_EQ(zc2_force(client, 3, ids, values, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -10);
    EXPECT_EQ(results[2], 0);
    const char* names[2] = {"UNIT1.BOILER.NO_SUCH", kDrum};
    // The tags form reports an unknown name the same way.
    ASSERT_EQ(zc2_clear_force_tags(client, 2, names, results), 0);
    EXPECT_EQ(results[0], -10);
    EXPECT_EQ(results[1], 0);
}

TEST_F(ControlSim, TagsAndIdFormsAgree) {
    // The drum's name is given in lowercase and must reach the same point as kDrum.
    const char* names[2] = {kSteam, "unit1.boiler.drum_lvl"};
    int ids[2] = {id_of(kSteam), id_of(kDrum)};
    double values[2] = {42.5, 7.5};
    int by_id[2] = {7, 7}, by_name[2] = {7, 7};
    ASSERT_EQ(zc2_force(client, 2, ids, values, by_id), 0);
    std::vector<Current> after_id = {read(ids[0]), read(ids[1])};
    // The id force is cleared before the name force, so both forces start from the same state.
    ASSERT_EQ(zc2_clear_force(client, 2, ids, by_id), 0);
    ASSERT_EQ(zc2_force_tags(client, 2, names, values, by_name), 0);
    std::vector<Current> after_name = {read(ids[0]), read(ids[1])};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(by_id[i], by_name[i]);
        EXPECT_EQ(after_id[i].value, after_name[i].value);
        EXPECT_EQ(after_id[i].status, after_name[i].status);
        EXPECT_EQ(after_name[i].value, values[i]);
    }
    // custom_control_tags sets 0x2000 on the drum, and command 5 by name clears the steam point's
    // force.
    ASSERT_EQ(zc2_custom_control_tags(client, 2, names, 1, by_name), 0);
    EXPECT_EQ(read(ids[1]).status & 0x2000, 0x2000);
    ASSERT_EQ(zc2_command_tags(client, 5, 2, names, 0, nullptr, by_name), 0);
    EXPECT_EQ(read(ids[0]).status & 0x0100, 0);
}

TEST_F(ControlSim, ControlWritesAreRecordedWithTheirFlagAndReadBack) {
    int ids[2] = {id_of(kSteam), id_of(kDrum)};
    const double times[2] = {kClock - 5.0, kClock - 4.0};
    const short statuses[2] = {0x0004, 0};
    const double values[2] = {77.25, 3.5};
    int results[2] = {7, 7};
    // Called with second argument 4 and with times, statuses and values, the simulator records
    // flag 0x0800 and the point reads back the exact value, status and time.
    ASSERT_EQ(zc2_ctrl_command(client, 4, 2, ids, times, statuses, values, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(sim->values()->control_flag(ids[0]).value_or(0), 0x0800);
    Current now = read(ids[0]);
    EXPECT_EQ(now.value, 77.25);
    EXPECT_EQ(now.status, 0x0004);
    EXPECT_EQ(now.time, kClock - 5.0);

    // The drum's slot is fed values[0], 77.25, which the AX point stores as a float. With no times
    // given, its time reads back as 0.
    int unknown[2] = {ids[1], kUnknownId};
    ASSERT_EQ(zc2_ctrl_feedback(client, 0, 2, unknown, nullptr, statuses, values, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -10);
    // Feedback is recorded with flag 0x1000.
    EXPECT_EQ(sim->values()->control_flag(ids[1]).value_or(0), 0x1000);
    EXPECT_EQ(read(ids[1]).value, 77.25f);  // AX holds a float
    EXPECT_EQ(read(ids[1]).time, 0);
}

TEST(ControlGateway, WallGatewayPrefixesTheOption) {
    zcsim::Config config;
    config.gateway = zcsim::Gateway::Wall;
    zcsim::Server sim(config);
    ASSERT_EQ(sim.start(), 0);
    ZCClient* client = zc2_init(0x400, "127.0.0.1", sim.port(), 2, nullptr, "deveruzer", nullptr, 0);
    ASSERT_NE(client, nullptr);
    int id = 1;
    double v = 1;
    int result = 7;
    // Under the wall gateway, the force goes out with option "wall,mmi" and command 6 with
    // "wall,control". The simulator records each table option in order.
    EXPECT_EQ(zc2_force(client, 1, &id, &v, &result), 0);
    EXPECT_EQ(zc2_command(client, 6, 1, &id, 0, &v, &result), 0);
    EXPECT_EQ(result, -1);
    zc2_close(client);
    sim.stop();
    const std::vector<std::string> options = sim.stats().table_options;
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0], "wall,mmi");
    EXPECT_EQ(options[1], "wall,control");
}

}  // namespace
