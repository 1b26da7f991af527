// Alarm and archive queries end to end against the simulator: alarm lists
// by condition agree with the binary alarm reads and carry the point's
// "GN", "ED", "EU", description and state; the history count agrees with
// the list; archives, snapshots and current values by name across both
// servers of a cluster agree with one-name reads; bad names stay inside the
// caller's arrays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

// The simulator clock at the start of each test.
constexpr uint32_t kClock = 1700000000;
const char kSteam[] = "UNIT1.BOILER.STEAM_P";  // R8, limits 0..100
const char kTemp[] = "UNIT1.BOILER.STEAM_T";   // AX

// Returns the text of one field of a plant record, or "" when the field is missing or holds a
// non-string.
std::string text_field(const zcsim::ObjectRec& rec, const char* code) {
    auto it = rec.fields.find(code);
    if (it == rec.fields.end()) return "";
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? *s : "";
}

class AlarmQuerySim : public ::testing::Test {
protected:
    // One simulator with the default config and its clock pinned, plus a client connected to it.
    void SetUp() override {
        sim = std::make_unique<zcsim::Server>(zcsim::Config{});
        ASSERT_EQ(sim->start(), 0) << sim->plant_error();
        sim->set_clock(kClock);
        client = zc2_init(0x400, "127.0.0.1", sim->port(), 20, nullptr, "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        zc2_close(client);
        sim->stop();
    }
    // value() throws when the name is unknown, which fails the test.
    zcsim::ObjectRec point(const char* name) { return sim->plant()->find_by_name(name).value(); }
    // Forces the point beyond its high limit for `seconds`.
    void alarm_for(int id, double seconds) {
        double v = 1000;
        int result = 7;
        ASSERT_EQ(zc2_force(client, 1, &id, &v, &result), 0);
        ASSERT_EQ(result, 0);
        // The new clock is truncated to whole seconds by the int64_t cast.
        sim->set_clock(static_cast<int64_t>(sim->clock() + seconds));
    }

    std::unique_ptr<zcsim::Server> sim;
    ZCClient* client = nullptr;
};

TEST_F(AlarmQuerySim, CurrentAlarmsAgreeWithTheBinaryReadAndAreCompleted) {
    const zcsim::ObjectRec rec = point(kSteam);
    int id = rec.id;
    alarm_for(id, 30);
    // The condition "ID = <id>" selects only this point's alarms.
    const std::string condition = "ID = " + std::to_string(id);
    ZCAlarmList* list = nullptr;
    ASSERT_EQ(zc2_get_real_alarm_filter(client, condition.c_str(), &list), 0);
    ZCResult* binary = nullptr;
    ASSERT_EQ(zc2_get_real_alarm_byid(client, 1, &id, &binary), 0);
    ASSERT_NE(list, nullptr);
    // The condition list and the binary read must have the same number of rows. The loop below
    // pairs them in order.
    ASSERT_EQ(list->count, zc2_alarm_num_rows(binary));
    ASSERT_GE(list->count, 1);
    for (int64_t i = 0; i < list->count; ++i) {
        const ZCAlarmEntry& e = list->entries[i];
        ZCAlarmValue b;
        ASSERT_EQ(zc2_alarm_fetch_value(binary, &b), 1);
        EXPECT_EQ(e.ID, id);
        EXPECT_EQ(e.TM, b.TM);
        EXPECT_EQ(e.TF, b.TF);
        EXPECT_EQ(e.TA, b.TA);
        EXPECT_EQ(e.DS, b.DS);
        EXPECT_EQ(e.AV, b.AV);
        // The list entries add what the binary record lacks: RT, the point's name in GN, its "ED"
        // and "EU" fields, the state, and the description.
        EXPECT_EQ(e.RT, 4);
        EXPECT_STREQ(e.GN, kSteam);
        EXPECT_EQ(e.ED, text_field(rec, "ED"));
        EXPECT_EQ(e.EU, text_field(rec, "EU"));
        EXPECT_EQ(e.state, 1);  // active, not acknowledged
        EXPECT_STREQ(e.desc, "\xb8\xdf\xcf\xde\xb1\xa8\xbe\xaf");  // high limit
    }
    zc2_alarm_free_result(binary);
    zc2_free_alarm(list);

    // By name pattern and level: the same alarm; another name finds none.
    ASSERT_EQ(zc2_get_real_alarm(client, "STEAM%", 1, &list), 0);
    ASSERT_GE(list->count, 1);
    zc2_free_alarm(list);
    ASSERT_EQ(zc2_get_real_alarm(client, "NO_SUCH%", 0, &list), 0);
    EXPECT_EQ(list->count, 0);
    zc2_free_alarm(list);
}

TEST_F(AlarmQuerySim, HistoryListCountAndFiltersAgree) {
    int ids[2] = {point(kSteam).id, point(kTemp).id};
    // begin lies 10 s before either point was forced.
    const double begin = kClock - 10;
    // Each point is forced for 40 s in turn, so both alarms lie inside [begin, end].
    alarm_for(ids[0], 40);
    alarm_for(ids[1], 40);
    int results[2];
    // Clearing both forces ends the alarms, so every history row has a nonzero TF.
    ASSERT_EQ(zc2_clear_force(client, 2, ids, results), 0);
    sim->set_clock(kClock + 120);
    const double end = kClock + 120;

    const std::string both = "ID = " + std::to_string(ids[0]) + " or ID = " + std::to_string(ids[1]);
    ZCAlarmList* list = nullptr;
    // A limit of 0 returns all rows, and the count query with the same condition must match it.
    ASSERT_EQ(zc2_get_hist_alarm_filter(client, begin, end, both.c_str(), 0, 0, &list), 0);
    int64_t count = -1;
    ASSERT_EQ(zc2_get_hist_alarm_count(client, begin, end, both.c_str(), &count), 0);
    EXPECT_EQ(count, list->count);
    ZCResult* binary = nullptr;
    ASSERT_EQ(zc2_get_hist_alarm_byid(client, 2, ids, begin, end, &binary), 0);
    EXPECT_EQ(list->count, zc2_alarm_num_rows(binary));
    zc2_alarm_free_result(binary);
    // Not acknowledged, and ended: state 2 with the description "cleared".
    bool saw[2] = {false, false};
    for (int64_t i = 0; i < list->count; ++i) {
        const ZCAlarmEntry& e = list->entries[i];
        // The comparison is the index: saw[0] marks the steam point and saw[1] the temperature
        // point.
        saw[e.ID == ids[1]] = true;
        EXPECT_GE(e.TM, begin);
        EXPECT_LE(e.TM, end);
        EXPECT_NE(e.TF, 0);
        EXPECT_EQ(e.state, 2);
        EXPECT_STREQ(e.desc, "\xb1\xa8\xbe\xaf\xbb\xd6\xb8\xb4");
    }
    EXPECT_TRUE(saw[0] && saw[1]);
    zc2_free_alarm(list);

    // AND narrows to one point; a limit keeps one row.
    const std::string one = both.substr(0, both.find(" or "));
    ASSERT_EQ(zc2_get_hist_alarm_count(client, begin, end, (one + " and DS != 0").c_str(), &count), 0);
    EXPECT_GE(count, 1);
    // A limit of 1 keeps a single row out of both points' alarms.
    ASSERT_EQ(zc2_get_hist_alarm_filter(client, begin, end, both.c_str(), 1, 0, &list), 0);
    EXPECT_EQ(list->count, 1);
    zc2_free_alarm(list);
    // An earlier range: whatever the signal raised there, the same as the
    // binary read. (An OR after the range filters would let the other
    // point's rows in from outside the range: filters fold left to right.)
    ASSERT_EQ(zc2_get_hist_alarm_count(client, begin - 3600, begin - 10, one.c_str(), &count), 0);
    ASSERT_EQ(zc2_get_hist_alarm_byid(client, 1, ids, begin - 3600, begin - 10, &binary), 0);
    EXPECT_EQ(count, zc2_alarm_num_rows(binary));
    zc2_alarm_free_result(binary);
}

// Two servers of one plant: UNIT1/UNIT2 on the first, COMMON/WEATHER on the
// second.
class ClusterQuerySim : public ::testing::Test {
protected:
    void SetUp() override {
        zcsim::Config config;
        config.banner = false;  // so the client asks for the server list
        config.server_id = 1;
        one = std::make_unique<zcsim::Server>(config);
        ASSERT_EQ(one->start(), 0);
        config.server_id = 2;
        // The second server shares the first server's plant object.
        config.plant = one->plant();
        two = std::make_unique<zcsim::Server>(config);
        ASSERT_EQ(two->start(), 0);
        // The first server maps each server id to its port, which is how the client can reach both
        // servers.
        one->set_server_port(1, one->port());
        one->set_server_port(2, two->port());
        for (auto* s : {one.get(), two.get()}) s->set_clock(kClock);
        client = zc2_init(0, "127.0.0.1", one->port(), 5, "sis", "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override { zc2_close(client); }

    std::unique_ptr<zcsim::Server> one, two;
    ZCClient* client = nullptr;
};

// The names alternate between the two servers, and one of them is lowercase.
const char* const kAcross[4] = {"COMMON.WATER.TANK_LVL", "UNIT1.BOILER.DRUM_LVL", "weather.station.wind",
                                "UNIT2.TURBINE.SPEED"};

TEST_F(ClusterQuerySim, ArchivesByNameAcrossBothServersAgreeWithOneNameReads) {
    // Both archive calls take the same arguments and are checked the same way.
    for (auto call : {zc2_get_archive, zc2_get_archive_plot}) {
        double begins[4], ends[4];
        int intervals[4] = {10, 20, 30, 60};
        for (int i = 0; i < 4; ++i) {
            begins[i] = kClock - 600;
            ends[i] = kClock - 5;
        }
        ZCArchive* archives[5] = {};
        // A sentinel pointer one slot past the four points: the call must not write there.
        archives[4] = reinterpret_cast<ZCArchive*>(8);  // past the array
        int errors[5] = {7, 7, 7, 7, 7};
        ASSERT_EQ(call(client, 4, kAcross, begins, ends, intervals, archives, errors), 0);
        EXPECT_EQ(errors[4], 7);
        EXPECT_EQ(archives[4], reinterpret_cast<ZCArchive*>(8));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(kAcross[i]);
            EXPECT_EQ(errors[i], 0);
            ASSERT_NE(archives[i], nullptr);
            EXPECT_GT(archives[i]->count, 0);
            // The call rewrites each end to begin plus the whole intervals that fit in 595 s: 590
            // for 10, 580 for 20, 570 for 30 and 540 for 60.
            EXPECT_EQ(ends[i], kClock - 600 + ((595 / intervals[i]) * intervals[i]));
            // The same point alone.
            const char* name[1] = {kAcross[i]};
            // e is a fresh kClock - 5, not the rewritten end, so the one-name read repeats the
            // original request.
            double b = begins[i], e = kClock - 5;
            ZCArchive* alone = nullptr;
            int err = 7;
            ASSERT_EQ(call(client, 1, name, &b, &e, &intervals[i], &alone, &err), 0);
            ASSERT_EQ(alone->count, archives[i]->count);
            for (int64_t k = 0; k < alone->count; ++k) {
                EXPECT_EQ(alone->records[k].time, archives[i]->records[k].time);
                EXPECT_EQ(alone->records[k].value, archives[i]->records[k].value);
                EXPECT_EQ(alone->records[k].status, archives[i]->records[k].status);
            }
            // zc2_free_archive sets each pointer it frees to null.
            zc2_free_archive(1, &alone);
            EXPECT_EQ(alone, nullptr);
        }
        zc2_free_archive(4, archives);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(archives[i], nullptr);
    }
}

TEST_F(ClusterQuerySim, ValuesAndSnapshotsByNameAcrossBothServers) {
    double times[5], values[5];
    short statuses[5];
    int errors[5];
    // errors[4] lies past the four names and must keep 99.
    errors[4] = 99;
    ASSERT_EQ(zc2_get_value(client, 4, kAcross, times, statuses, values, errors), 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kAcross[i]);
        EXPECT_EQ(errors[i], 0);
        const char* name[1] = {kAcross[i]};
        double t, v;
        short s;
        int e;
        ASSERT_EQ(zc2_get_value(client, 1, name, &t, &s, &v, &e), 0);
        EXPECT_EQ(v, values[i]);
        EXPECT_EQ(t, times[i]);
    }
    EXPECT_EQ(errors[4], 99);
    const double at = kClock - 100;  // on the 10 s grid
    ASSERT_EQ(zc2_get_snapshot(client, 4, kAcross, at, statuses, values, errors), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(errors[i], 0) << kAcross[i];
        // No snapshot status carries bit 0x8000.
        EXPECT_EQ(statuses[i] & 0x8000, 0) << kAcross[i];
    }
}

TEST_F(ClusterQuerySim, BadNamesStayInsideTheCallersArrays) {
    // A 313-character name, which is refused for its own slot only.
    const std::string long_name = "UNIT1.BOILER." + std::string(300, 'X');
    const char* names[3] = {"UNIT1.BOILER.DRUM_LVL", long_name.c_str(), "NOPE.NODE.POINT"};
    // Slot 3 of each array lies past the three names and must keep -1.
    double times[4] = {0, 0, 0, -1}, values[4] = {0, 0, 0, -1};
    short statuses[4] = {0, 0, 0, -1};
    int errors[4] = {7, 7, 7, -1};
    ASSERT_EQ(zc2_get_value(client, 3, names, times, statuses, values, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_NE(errors[1], 0);
    EXPECT_NE(errors[2], 0);
    EXPECT_EQ(times[3], -1);
    EXPECT_EQ(values[3], -1);
    EXPECT_EQ(statuses[3], -1);
    EXPECT_EQ(errors[3], -1);
    const char* with_null[2] = {"UNIT1.BOILER.DRUM_LVL", nullptr};
    // A null name anywhere in the list refuses the whole call with -1.
    EXPECT_EQ(zc2_get_value(client, 2, with_null, times, statuses, values, errors), -1);
    ZCArchive* archives[2] = {};
    double b[2] = {0, 0}, e[2] = {10, 10};
    int iv[2] = {1, 1};
    EXPECT_EQ(zc2_get_archive(client, 2, with_null, b, e, iv, archives, errors), -1);
    // Zero points with null arrays returns 0, and freeing a null array with a count of 2 is
    // expected to return without touching memory.
    EXPECT_EQ(zc2_get_archive(client, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    zc2_free_archive(2, nullptr);
}

}  // namespace
