// The simulator's alarm model on its own: alarms follow a point's records
// against its limits; acknowledgements, inhibit intervals and written alarms
// shape what the realtime table and the history hold.
#include <gtest/gtest.h>

#include <vector>

#include "sim/zc_sim_alarms.h"
#include "sim/zc_sim_history.h"

namespace {

using zcsim::AlarmPoint;
using zcsim::AlarmRecord;
using zcsim::AlarmStore;
using zcsim::HistoryStore;

constexpr int32_t kId = 0x00200005;

// An AX point without generated records, limits -10 and 10.
AlarmPoint point() {
    AlarmPoint p;
    p.hist.id = kId;
    p.hist.type = 0;
    p.hist.period = 0;
    p.low = -10;
    p.high = 10;
    return p;
}

void values(HistoryStore& h, std::initializer_list<std::pair<double, double>> records) {
    for (auto [t, v] : records) h.insert(kId, {t, 0, v});
}

std::vector<double> times_of(const std::vector<AlarmRecord>& alarms) {
    std::vector<double> out;
    for (const AlarmRecord& a : alarms) out.push_back(a.tm);
    return out;
}

TEST(SimAlarmModel, ExcursionsRaiseEndAndSwitchSides) {
    HistoryStore h;
    AlarmStore store;
    // in, high, high, low (direct switch), in, in, high (open)
    values(h, {{100, 0}, {110, 11}, {120, 12}, {130, -11}, {140, 5}, {150, 6}, {160, 20}});
    bool too_large = false;
    std::vector<AlarmRecord> all = store.between(point(), h, 0, 1000, 1000, too_large);
    EXPECT_FALSE(too_large);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].tm, 110);
    EXPECT_EQ(all[0].tf, 130);
    EXPECT_EQ(all[0].status, 0x0028);  // cleared (no 0x80), unacked 0x20, high 0x08
    EXPECT_EQ(all[0].value, 11);
    EXPECT_EQ(all[1].tm, 130);
    EXPECT_EQ(all[1].tf, 140);
    EXPECT_EQ(all[1].status, 0x0024);  // cleared, unacked, low 0x04
    EXPECT_EQ(all[2].tm, 160);
    EXPECT_EQ(all[2].tf, 0);
    EXPECT_EQ(all[2].kind, 0x20);
    EXPECT_EQ(all[2].status, 0x00A8);  // active 0x80, unacked, high: state 1
    // A range that starts inside an excursion does not raise it again, and
    // nothing after the clock counts.
    EXPECT_EQ(times_of(store.between(point(), h, 115, 1000, 1000, too_large)),
              (std::vector<double>{130, 160}));
    EXPECT_EQ(times_of(store.between(point(), h, 0, 1000, 155, too_large)),
              (std::vector<double>{110, 130}));
    // The realtime table holds the alarm in force at the clock only.
    EXPECT_EQ(times_of(store.current(point(), h, 1000)), (std::vector<double>{160}));
    EXPECT_TRUE(store.current(point(), h, 145).empty());
    EXPECT_EQ(times_of(store.current(point(), h, 125)), (std::vector<double>{110}));
}

TEST(SimAlarmModel, AcknowledgementCoversAlarmsRaisedBeforeIt) {
    HistoryStore h;
    AlarmStore store;
    values(h, {{100, 50}, {110, 0}, {120, 50}});
    store.acknowledge(kId, 115);
    bool too_large = false;
    std::vector<AlarmRecord> all = store.between(point(), h, 0, 200, 200, too_large);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].ta, 115);
    EXPECT_EQ(all[0].status, 0x0008);  // cleared and acknowledged: state 0
    EXPECT_EQ(all[1].ta, 0);
    EXPECT_EQ(all[1].status, 0x00A8);
    store.acknowledge(kId, 130);
    const AlarmRecord now = store.current(point(), h, 200).at(0);
    EXPECT_EQ(now.ta, 130);
    EXPECT_EQ(now.status, 0x0088);  // active and acknowledged: state 3
}

TEST(SimAlarmModel, InhibitHidesCurrentAlarmsAndThoseRaisedMeanwhile) {
    HistoryStore h;
    AlarmStore store;
    values(h, {{100, 50}, {110, 0}, {120, 50}, {130, 0}, {140, 50}});
    store.set_inhibited(kId, true, 115);
    store.set_inhibited(kId, true, 118);  // already inhibited: no new interval
    EXPECT_TRUE(store.current(point(), h, 200).empty());
    store.set_inhibited(kId, false, 125);
    bool too_large = false;
    EXPECT_EQ(times_of(store.between(point(), h, 0, 200, 200, too_large)),
              (std::vector<double>{100, 140}));
    EXPECT_EQ(times_of(store.current(point(), h, 200)), (std::vector<double>{140}));
}

TEST(SimAlarmModel, WrittenAlarmsStayCurrentUntilAcknowledged) {
    HistoryStore h;
    AlarmStore store;
    AlarmRecord w;
    w.tm = 50;
    w.id = kId;
    w.status = 0x01A1;  // forced DX point changed to 1, active, unacked
    w.kind = 0x21;
    store.write(w);
    EXPECT_TRUE(store.current(point(), h, 40).empty());  // not yet raised
    EXPECT_EQ(times_of(store.current(point(), h, 60)), (std::vector<double>{50}));
    store.acknowledge(kId, 70);
    EXPECT_TRUE(store.current(point(), h, 80).empty());
    bool too_large = false;
    std::vector<AlarmRecord> all = store.between(point(), h, 0, 100, 100, too_large);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].ta, 70);
    EXPECT_EQ(all[0].status, 0x0181);  // only the unacked bit goes
}

// The raising record's quality bits (timeout, bad, forced) stay in "DS";
// its other bits would read as alarm bits and are dropped, except a DX
// point's value bit.
TEST(SimAlarmModel, RecordBitsThatKeepTheirMeaningAreCarried) {
    struct Case {
        int type;
        int16_t record;
        uint16_t ds;
    } cases[] = {
        {0, 0x0000, 0x00A8},
        {0, 0x0200, 0x02A8},
        {0, static_cast<int16_t>(0x8100), 0x81A8},
        {0, 0x005F, 0x00A8},  // 0x40, 0x10, 0x08, 0x04, 0x02, 0x01: none kept
        {1, 0x0001, 0x00A9},  // a DX point keeps its value bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        HistoryStore h;
        AlarmStore store;
        AlarmPoint p = point();
        p.hist.type = c.type;
        h.insert(kId, {100, c.record, 50});
        const std::vector<AlarmRecord> now = store.current(p, h, 200);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].status, c.ds);
    }
}

// An alarm older than the realtime window still shows, with the window's
// first record as its "TM"; a range too long to evaluate is refused.
TEST(SimAlarmModel, LongHistoriesAreBounded) {
    HistoryStore h;
    AlarmStore store;
    AlarmPoint p = point();
    p.hist.period = 1;
    p.hist.signal = zcsim::Signal{"constant", {{"value", 99}}};
    const double now = 1e9;
    std::vector<AlarmRecord> current = store.current(p, h, now);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_GE(current[0].tm, now - 86400);
    EXPECT_EQ(current[0].value, 99);
    bool too_large = false;
    EXPECT_TRUE(store.between(p, h, 0, now, now, too_large).empty());
    EXPECT_TRUE(too_large);
}

}  // namespace
