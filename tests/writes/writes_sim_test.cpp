// Writes, alarms and field updates end to end: the library against the
// in-process simulator. Written history is read back with the history
// reads; alarms are raised by written values crossing a point's limits and
// fetched in the order the server sent them; acknowledge and inhibit show
// in the point's alarm state "AS".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "sim/zc_sim.h"
#include "sim/zc_sim_history.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

constexpr double kT0 = 1700000000;  // written records start here
constexpr double kClock = kT0 + 60;

struct Rec {
    double time;
    short status;
    double value;
};

class WriteSim {
public:
    explicit WriteSim(uint32_t version = 0x50001, bool hs = true, int options = 0,
                      zcsim::Gateway gateway = zcsim::Gateway::None)
        : server_(config(version, hs, gateway)) {
        // start() returning 0 counts as success; without it the client is never created and
        // ready() stays false, so each test stops at its ASSERT_TRUE(sim.ready()).
        started_ = server_.start() == 0;
        // The server's clock is pinned to kClock, one minute after kT0, so any time the server
        // stamps itself, such as an acknowledgement's TA, is exactly kClock in the alarm tests.
        server_.set_clock(static_cast<int64_t>(kClock));
        if (started_)
            client = zc2_init(options, "127.0.0.1", server_.port(), 5, "sis", "deveruzer", nullptr, 0);
    }
    // Closes the client before stopping the server; client may still be null here when start()
    // failed.
    ~WriteSim() {
        zc2_close(client);
        server_.stop();
    }
    bool ready() const { return started_ && client != nullptr; }
    zcsim::Server& server() { return server_; }

    // A point of the default plant whose history holds written records
    // only (no generated ones), so its values are the test's own.
    int32_t quiet_point(const char* name) {
        // Lookup by full point name; a missing name fails the current test and yields id 0, which
        // later calls then treat as an unknown point.
        auto obj = server_.plant()->find_by_name(name);
        EXPECT_TRUE(obj.has_value()) << name;
        if (!obj) return 0;
        // A period of 0 stops the simulator generating records for this point, so reads return
        // only what the test wrote.
        server_.history()->set_period(obj->id, 0);
        return obj->id;
    }
    // Counts requests the server saw, keyed by command and kind; a pair never seen reads as 0
    // rather than inserting into the stats map.
    int requests(uint32_t command, uint8_t kind) {
        auto all = server_.stats().requests;
        auto it = all.find({command, kind});
        return it == all.end() ? 0 : it->second;
    }
    // The point's "AS" as the server holds it (object records carry only
    // area 1, and "AS" lives in area 0).
    int alarm_state(int32_t id) {
        auto obj = server_.plant()->find(id);
        // -1 means the point is unknown or has no "AS" field; a present "AS" that is not an int64
        // also gives -1, so callers masking the result with 0x60 would see those bits set.
        if (!obj || !obj->fields.count("AS")) return -1;
        const int64_t* v = std::get_if<int64_t>(&obj->fields.at("AS"));
        return v ? static_cast<int>(*v) : -1;
    }

    ZCClient* client = nullptr;

private:
    static zcsim::Config config(uint32_t version, bool hs, zcsim::Gateway gateway) {
        zcsim::Config c;
        c.server_version = version;
        c.hs = hs;
        c.gateway = gateway;
        return c;
    }
    zcsim::Server server_;
    bool started_ = false;
};

// Raw history of one point over [begin, end], in time order.
std::vector<Rec> raw_history(ZCClient* client, int32_t id, double begin, double end) {
    const int mode = 0;
    ZCResult* result = nullptr;
    int error = -1;
    // One point, one mode entry; both the call's return value and the out error must be 0 for a
    // clean read.
    EXPECT_EQ(zc2_get_history_byid(client, 1, &id, &mode, begin, end, 1, &result, &error), 0);
    EXPECT_EQ(error, 0);
    std::vector<Rec> out;
    Rec r{};
    while (zc2_fetch_timed_value(result, &r.time, &r.status, &r.value) == 1) out.push_back(r);
    zc2_free_result(result);
    // Sorting by time makes the comparison independent of the order in which the server returns
    // records.
    std::sort(out.begin(), out.end(), [](const Rec& a, const Rec& b) { return a.time < b.time; });
    return out;
}

// Drains and frees the result, so the caller's ZCResult pointer is dead afterwards and must be
// refilled by the next query before reuse.
std::vector<ZCAlarmValue> fetch_alarms(ZCResult* result) {
    std::vector<ZCAlarmValue> out;
    ZCAlarmValue v{};
    while (zc2_alarm_fetch_value(result, &v) == 1) out.push_back(v);
    zc2_alarm_free_result(result);
    return out;
}

void expect_records(const std::vector<Rec>& got, const std::vector<Rec>& want) {
    // ASSERT here returns from this helper only; the calling test carries on after a size
    // mismatch, with the failure recorded.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Exact equality on doubles: expected values are chosen to match bit for bit, e.g.
        // double(0.1f) for a point stored in single precision.
        EXPECT_EQ(got[i].time, want[i].time) << "#" << i;
        EXPECT_EQ(got[i].status, want[i].status) << "#" << i;
        EXPECT_EQ(got[i].value, want[i].value) << "#" << i;
    }
}

// Records of two points interleaved: each point reads back its own, in
// time order, with the values its type holds.
TEST(WritesSim, MixedArchiveWriteReadsBackPerPoint) {
    WriteSim sim;
    ASSERT_TRUE(sim.ready());
    const int32_t ax = sim.quiet_point("UNIT1.BOILER.DRUM_LVL");
    const int32_t i2 = sim.quiet_point("UNIT1.BOILER.BURNERS");
    // Writes interleave the two points out of time order; the last id is not in the plant and gets
    // its own error without failing the call.
    const int ids[] = {i2, ax, i2, ax, 0x7FFFFFF0};
    const double t[] = {kT0 + 3, kT0 + 1, kT0 + 2, kT0 + 4, kT0};
    const short s[] = {1, 2, 3, 4, 5};
    const double v[] = {7.9, 0.1, -3.2, 12.5, 1};
    int errors[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(zc2_write_archive(sim.client, 4, 5, ids, t, s, v, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], 0);
    EXPECT_EQ(errors[4], -10);  // not a point of the plant
    expect_records(raw_history(sim.client, ax, kT0, kT0 + 10),
                   {{kT0 + 1, 2, double(0.1f)}, {kT0 + 4, 4, 12.5}});
    // BURNERS holds integers: 7.9 becomes 7 and -3.2 becomes -3, truncated toward zero rather than
    // rounded.
    expect_records(raw_history(sim.client, i2, kT0, kT0 + 10), {{kT0 + 2, 3, -3}, {kT0 + 3, 1, 7}});
}

TEST(WritesSim, EveryWriteCallStoresWhereItSays) {
    WriteSim sim;
    ASSERT_TRUE(sim.ready());
    const int32_t a = sim.quiet_point("UNIT1.BOILER.STEAM_P");
    const int32_t b = sim.quiet_point("UNIT1.TURBINE.HOURS");
    const double t[] = {kT0 + 1, kT0 + 2};
    const short s[] = {0, 0};
    const double v[] = {16.5, 17.25};
    int error = -1;
    ASSERT_EQ(zc2_write_histroy_byid(sim.client, 4, a, 2, t, s, v, &error), 0);
    EXPECT_EQ(error, 0);
    // One record only, t[0] with 16.5; HOURS stores it as 16, as the readback below shows.
    ASSERT_EQ(zc2_write_histroy_byname(sim.client, 3, "UNIT1.TURBINE.HOURS", 1, t, s, v, &error), 0);
    EXPECT_EQ(error, 0);
    const int both[] = {a, b};
    const short snap_s[] = {8, 9};
    const double snap_v[] = {18.0, 61240};
    int errors[2] = {-1, -1};
    // One snapshot at kT0 + 5 writes one record per point, each with its own status and value.
    ASSERT_EQ(zc2_write_snap(sim.client, 4, 2, both, kT0 + 5, snap_s, snap_v, errors), 0);
    // With no reply asked for, the next request on the connection still
    // finds the records stored.
    ASSERT_EQ(zc2_write_archive_(sim.client, 4, 1, &a, &t[0], s, &v[0], errors, 0x0008), 0);
    // The no-reply archive write repeated kT0 + 1 with the same values; point a still has exactly
    // three records, so it added none.
    expect_records(raw_history(sim.client, a, kT0, kT0 + 10),
                   {{kT0 + 1, 0, 16.5}, {kT0 + 2, 0, 17.25}, {kT0 + 5, 8, 18.0}});
    expect_records(raw_history(sim.client, b, kT0, kT0 + 10), {{kT0 + 1, 0, 16}, {kT0 + 5, 9, 61240}});
    // Cache writes land in the cache, never in the history.
    ASSERT_EQ(zc2_write_cache_one(sim.client, 4, a, 1, t, s, v, &error), 0);
    // a now has two cache entries (one from each call) and b one; the history of a stays at three
    // records.
    ASSERT_EQ(zc2_write_cache(sim.client, 4, 2, both, t, s, v, errors), 0);
    EXPECT_EQ(sim.server().history()->cache(a).size(), 2u);
    EXPECT_EQ(sim.server().history()->cache(b).size(), 1u);
    EXPECT_EQ(raw_history(sim.client, a, kT0, kT0 + 10).size(), 3u);
}

TEST(WritesSim, HundredThousandRecordsAreStoredOneMoreIsNotSent) {
    WriteSim sim;
    ASSERT_TRUE(sim.ready());
    const int32_t id = sim.quiet_point("UNIT1.BOILER.STEAM_P");
    // 100001 is one over the limit; the call must return -10 without sending, which the unchanged
    // request count checks.
    const int n = 100001;
    std::vector<double> t(n), v(n);
    std::vector<short> s(n);
    for (int i = 0; i < n; ++i) {
        t[i] = kT0 + i;
        v[i] = i * 0.5;
    }
    int error = -1;
    const int before = sim.requests(130, 0x29);
    EXPECT_EQ(zc2_write_histroy_byid(sim.client, 4, id, n, t.data(), s.data(), v.data(), &error), -10);
    EXPECT_EQ(sim.requests(130, 0x29), before);
    ASSERT_EQ(zc2_write_histroy_byid(sim.client, 4, id, n - 1, t.data(), s.data(), v.data(), &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(sim.server().history()->written(id).size(), size_t(n - 1));
    // The last stored record is index n - 2 = 99999, so its value is 99999 * 0.5 = 49999.5.
    EXPECT_EQ(sim.server().history()->written(id).back().value, (n - 2) * 0.5);
}

// Behind a gateway the writes get one byte back and are stored all the same.
TEST(WritesSim, GatewayWritesAreStored) {
    WriteSim sim(0x50001, true, 0x401, zcsim::Gateway::Iso);
    ASSERT_TRUE(sim.ready());
    const int32_t id = sim.quiet_point("UNIT1.BOILER.STEAM_P");
    const double t[] = {kT0 + 1};
    const short s[] = {3};
    const double v[] = {17.0};
    // Seeded with 55: the gateway reply carries no per-record error, so the out value stays
    // untouched across all three calls.
    int error = 55;
    EXPECT_EQ(zc2_write_histroy_byid(sim.client, 4, id, 1, t, s, v, &error), 0);
    EXPECT_EQ(zc2_write_archive(sim.client, 4, 1, &id, t, s, v, &error), 0);
    EXPECT_EQ(zc2_update_alarm(sim.client, 4, 1, &id, t, s, v, &error), 0);
    EXPECT_EQ(error, 55);
    // A zero status after the three calls shows the one-byte replies left the connection usable.
    EXPECT_EQ(zc2_status(sim.client), 0);
    EXPECT_EQ(sim.server().history()->written(id).size(), 1u);
}

// DRUM_LVL's limits are -150 and 150: above from +10 to +30, below from
// +40 on. The history has both alarms; the realtime table the open one.
void write_excursions(WriteSim& sim, int32_t id) {
    // 100 is inside the limits; 200 crosses high at +10, 210 stays high, 0 clears at +30, -160
    // crosses low at +40 and -170 stays low, giving one closed and one open alarm.
    const double t[] = {kT0, kT0 + 10, kT0 + 20, kT0 + 30, kT0 + 40, kT0 + 50};
    const short s[] = {0, 1, 2, 3, 4, 5};
    const double v[] = {100, 200, 210, 0, -160, -170};
    int error = -1;
    ASSERT_EQ(zc2_write_histroy_byid(sim.client, 0, id, 6, t, s, v, &error), 0);
    ASSERT_EQ(error, 0);
}

class AlarmsSim : public ::testing::TestWithParam<bool> {};

TEST_P(AlarmsSim, CrossingTheLimitsRaisesAlarms) {
    // The same alarm checks run with the config's hs flag on and off; results must not depend on
    // it.
    WriteSim sim(0x50001, GetParam());
    ASSERT_TRUE(sim.ready());
    const int32_t id = sim.quiet_point("UNIT1.BOILER.DRUM_LVL");
    write_excursions(sim, id);
    ZCResult* result = nullptr;
    ASSERT_EQ(zc2_get_hist_alarm_byid(sim.client, 1, &id, kT0, kT0 + 100, &result), 0);
    EXPECT_EQ(zc2_alarm_num_rows(result), 2);
    std::vector<ZCAlarmValue> h = fetch_alarms(result);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].ID, id);
    // TM is when the alarm was raised, TF when it cleared (0 while open), TA when acknowledged (0
    // if never).
    EXPECT_EQ(h[0].TM, kT0 + 10);
    EXPECT_EQ(h[0].TF, kT0 + 30);
    EXPECT_EQ(h[0].TA, 0);
    EXPECT_EQ(h[0].DS, 0x0028);  // high limit 0x08, cleared, unacked 0x20: state 2
    // AV is the value that raised the alarm (200), not the later peak of 210.
    EXPECT_EQ(h[0].AV, 200);
    EXPECT_EQ(h[1].TM, kT0 + 40);
    EXPECT_EQ(h[1].TF, 0);
    EXPECT_EQ(h[1].DS, 0x00A4);  // low limit 0x04, active 0x80, unacked: state 1
    EXPECT_EQ(h[1].AV, -160);
    ASSERT_EQ(zc2_get_real_alarm_byid(sim.client, 1, &id, &result), 0);
    std::vector<ZCAlarmValue> now = fetch_alarms(result);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].TM, kT0 + 40);
    EXPECT_EQ(now[0].AV, -160);
    EXPECT_EQ(now[0].DS, 0x00A4);
}

INSTANTIATE_TEST_SUITE_P(TimeFormats, AlarmsSim, ::testing::Values(true, false));

// Points come in request order, each with its alarms by time: the second
// point's earlier alarm is fetched after the first point's later ones.
TEST(AlarmsSimOrder, AlarmsAreFetchedInArrivalOrder) {
    WriteSim sim;
    ASSERT_TRUE(sim.ready());
    const int32_t drum = sim.quiet_point("UNIT1.BOILER.DRUM_LVL");
    // 350 at kT0 - 20 raises, 300 at -10 clears, 400 at -5 raises again: two alarms for this
    // point, both earlier than any of DRUM_LVL's.
    const int32_t mw = sim.quiet_point("UNIT1.GEN.MW");  // limits 0 and 340
    write_excursions(sim, drum);
    const double t[] = {kT0 - 20, kT0 - 10, kT0 - 5};
    const short s[] = {0, 0, 0};
    const double v[] = {350, 300, 400};
    int error = -1;
    ASSERT_EQ(zc2_write_histroy_byid(sim.client, 0, mw, 3, t, s, v, &error), 0);
    const int ids[] = {drum, mw};
    ZCResult* result = nullptr;
    ASSERT_EQ(zc2_get_hist_alarm_byid(sim.client, 2, ids, kT0 - 100, kT0 + 100, &result), 0);
    std::vector<ZCAlarmValue> got = fetch_alarms(result);
    ASSERT_EQ(got.size(), 4u);
    // DRUM_LVL comes first because it is first in ids, even though GEN.MW's alarms are older.
    const double want_tm[] = {kT0 + 10, kT0 + 40, kT0 - 20, kT0 - 5};
    const int32_t want_id[] = {drum, drum, mw, mw};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].TM, want_tm[i]) << i;
        EXPECT_EQ(got[i].ID, want_id[i]) << i;
    }
    // By name and through the node the same alarms arrive.
    ZCGroup* group = zc2_new_group();
    // Lowercase name: the two alarms found show the lookup ignores case.
    zc2_add_group_point(group, "unit1.boiler.drum_lvl");
    ASSERT_EQ(zc2_get_hist_alarm_byname(sim.client, group, kT0 - 100, kT0 + 100, &result), 0);
    EXPECT_EQ(fetch_alarms(result).size(), 2u);
    zc2_free_group(group);
    ASSERT_EQ(zc2_get_hist_child_alarm_byname(sim.client, "unit1.gen", kT0 - 100, kT0 + 100, &result), 0);
    got = fetch_alarms(result);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ID, mw);
    // Only DRUM_LVL's open low alarm is current under the boiler node; its closed high alarm is
    // history only.
    ASSERT_EQ(zc2_get_real_child_alarm_byname(sim.client, "UNIT1.BOILER", &result), 0);
    got = fetch_alarms(result);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ID, drum);
}

TEST(AlarmsSimState, AcknowledgeAndInhibitShowInAlarmState) {
    WriteSim sim;
    ASSERT_TRUE(sim.ready());
    const int32_t id = sim.quiet_point("UNIT1.BOILER.DRUM_LVL");
    write_excursions(sim, id);
    // 0x20 marks an alarm not yet acknowledged and 0x40 an inhibited point, so masking with 0x60
    // checks both at once.
    EXPECT_EQ(sim.alarm_state(id) & 0x60, 0x20);  // raised, awaiting acknowledgement
    int result = 9;
    ASSERT_EQ(zc2_alarm_ack_byid(sim.client, 1, &id, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sim.alarm_state(id) & 0x60, 0);
    ZCResult* alarms = nullptr;
    ASSERT_EQ(zc2_get_real_alarm_byid(sim.client, 1, &id, &alarms), 0);
    std::vector<ZCAlarmValue> now = fetch_alarms(alarms);
    ASSERT_EQ(now.size(), 1u);
    // TA equals kClock because the server stamps the acknowledgement with its pinned clock.
    EXPECT_EQ(now[0].TA, kClock);
    EXPECT_EQ(now[0].DS, 0x0084);  // still active, acknowledged: state 3
    EXPECT_EQ(sim.alarm_state(id) & 0x60, 0);  // reading keeps it acknowledged

    ASSERT_EQ(zc2_alarm_inhibit_byid(sim.client, 1, &id, 1, &result), 0);
    EXPECT_EQ(sim.alarm_state(id) & 0x60, 0x40);
    ASSERT_EQ(zc2_get_real_alarm_byid(sim.client, 1, &id, &alarms), 0);
    // An inhibited point's alarm is left out of the realtime table.
    EXPECT_EQ(fetch_alarms(alarms).size(), 0u);

    ZCGroup* group = zc2_new_group();
    zc2_add_group_point(group, "UNIT1.BOILER.DRUM_LVL");
    // Inhibit flag 0 through the by-name path lifts the inhibit, and the open alarm shows again.
    ASSERT_EQ(zc2_alarm_inhibit_byname(sim.client, group, 0, &result), 0);
    EXPECT_EQ(result, 0);
    zc2_free_group(group);
    EXPECT_EQ(sim.alarm_state(id) & 0x60, 0);
    ASSERT_EQ(zc2_get_real_alarm_byid(sim.client, 1, &id, &alarms), 0);
    EXPECT_EQ(fetch_alarms(alarms).size(), 1u);
    // Three: the acknowledge and the two inhibit calls of this test.
    EXPECT_EQ(sim.requests(120, 0x28), 3);
}

TEST(AlarmsSimState, WrittenAlarmsAreKeptUntilAcknowledged) {
    WriteSim sim;
    ASSERT_TRUE(sim.ready());
    const int32_t pump = sim.quiet_point("UNIT1.BOILER.FEED_PUMP_A");  // DX: no limits
    const double t[] = {kT0 + 5};
    const short s[] = {0x00A1};  // changed to 1, active, unacked
    const double v[] = {1};
    int result = -1;
    // The point has no limits, so this alarm exists only because it was written directly with its
    // status bits.
    ASSERT_EQ(zc2_update_alarm(sim.client, 1, 1, &pump, t, s, v, &result), 0);
    EXPECT_EQ(result, 0);
    ZCResult* alarms = nullptr;
    ASSERT_EQ(zc2_get_real_alarm_byid(sim.client, 1, &pump, &alarms), 0);
    std::vector<ZCAlarmValue> now = fetch_alarms(alarms);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].TM, kT0 + 5);
    EXPECT_EQ(now[0].DS, 0x00A1);
    EXPECT_EQ(now[0].AV, 1);
    EXPECT_EQ(sim.alarm_state(pump) & 0x20, 0x20);
    ASSERT_EQ(zc2_alarm_ack_byid(sim.client, 1, &pump, &result), 0);
    ASSERT_EQ(zc2_get_real_alarm_byid(sim.client, 1, &pump, &alarms), 0);
    // Once acknowledged the written alarm leaves the realtime table, though its history entry
    // below still has the active bit 0x80.
    EXPECT_EQ(fetch_alarms(alarms).size(), 0u);
    ASSERT_EQ(zc2_get_hist_alarm_byid(sim.client, 1, &pump, kT0, kT0 + 10, &alarms), 0);
    now = fetch_alarms(alarms);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].TA, kClock);
    EXPECT_EQ(now[0].DS, 0x0081);  // acknowledging clears the unacked bit only
}

TEST(FieldUpdateSim, FieldsAreWrittenObjectByObject) {
    WriteSim sim;
    ASSERT_TRUE(sim.ready());
    const int32_t id = sim.quiet_point("UNIT1.BOILER.DRUM_LVL");
    ZCObject* a = zc2_new_query_byid(sim.client, id);
    // Not a point of the plant: only this object fails with -10; the other two are still written.
    ZCObject* b = zc2_new_query_byid(sim.client, 0x00200FFF);
    ZCObject* c = zc2_new_query_byid(sim.client, sim.quiet_point("UNIT1.BOILER.STEAM_P"));
    for (ZCObject* q : {a, b, c}) zc2_object_set_string(q, "AN", "LT-101");
    ZCObject* objects[] = {a, b, c};
    int results[3] = {9, 9, 9};
    ASSERT_EQ(zc2_update(sim.client, "AN", 3, objects, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -10);
    EXPECT_EQ(results[2], 0);
    auto stored = sim.server().plant()->find(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::get<std::string>(stored->fields.at("AN")), "LT-101");
    // "DS" cannot be edited by clients: the object is refused as a whole.
    zc2_object_set_short(a, "DS", 5);
    zc2_object_set_string(a, "AN", "changed");
    ASSERT_EQ(zc2_update(sim.client, "AN,DS", 1, objects, results), 0);
    // -1 for the whole object: AN keeps its earlier value even though it was listed alongside DS.
    EXPECT_EQ(results[0], -1);
    EXPECT_EQ(std::get<std::string>(sim.server().plant()->find(id)->fields.at("AN")), "LT-101");
    for (ZCObject* q : {a, b, c}) zc2_free_object(q);
    // By name, every object names its point.
    ZCObject* named[] = {zc2_new_query_byname(sim.client, "UNIT1.BOILER.DRUM_LVL"),
                         zc2_new_query_byname(sim.client, "UNIT1.NOWHERE.X")};
    for (ZCObject* q : named) zc2_object_set_string(q, "AN", "by name");
    ASSERT_EQ(zc2_update(sim.client, "AN", 2, named, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -10);
    EXPECT_EQ(std::get<std::string>(sim.server().plant()->find(id)->fields.at("AN")), "by name");
    for (ZCObject* q : named) zc2_free_object(q);
}

TEST(FieldUpdateSim, OlderServerIsRefusedBeforeSending) {
    // Against this older server version the calls below return -11 locally: no request reaches the
    // server, result keeps its seed 7, and the connection status stays 0.
    WriteSim sim(0x30200);
    ASSERT_TRUE(sim.ready());
    const int32_t id = sim.quiet_point("UNIT1.BOILER.DRUM_LVL");
    int result = 7;
    EXPECT_EQ(zc2_alarm_ack_byid(sim.client, 1, &id, &result), -11);
    ZCObject* q = zc2_new_query_byid(sim.client, id);
    zc2_object_set_int(q, "AS", 0);
    EXPECT_EQ(zc2_update_(sim.client, 0, "AS", 1, &q, &result), -11);
    zc2_free_object(q);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(sim.requests(120, 0x28), 0);
    EXPECT_EQ(zc2_status(sim.client), 0);
}

}  // namespace
