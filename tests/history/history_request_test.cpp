// History read requests byte for byte: both version branches (kind 0x30
// with tagged chunks from 0x30200 on, 0x29 point by point before), both time
// formats, by id and by name, the interval rule for raw and arch, and the
// end alignment.
#include <gtest/gtest.h>

#include <vector>

#include "support/scripted_session.h"

namespace {


constexpr int kId5 = 0x00600005;  // database 3
constexpr int kId6 = 0x00600006;

// A reply that refuses every one of `count` points, in either form.
Bytes refusing_reply(uint32_t count, bool tagged) {
    Wire w;
    w.reply(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (tagged) w.u8(1).i32(static_cast<int32_t>(i));
        w.u8(0xFF).i32(17);
    }
    if (tagged) w.u8(0);
    return w.end().bytes;
}

struct Branch {
    uint32_t version;
    bool dbl;
    uint8_t kind;
};

class HistoryRequest : public ::testing::TestWithParam<Branch> {};

TEST_P(HistoryRequest, ByIdSendsRawWithIntervalOneAndAlignsTheEnd) {
    const Branch b = GetParam();
    ScriptedSession peer;
    peer.start({b.version, b.dbl}, {Step{refusing_reply(2, b.kind == 0x30)}});
    const int ids[] = {kId5, kId6};
    const int modes[] = {0, 11};
    ZCResult* results[2] = {};
    int errors[2] = {1, 1};
    ASSERT_EQ(zc2_get_history_byid(peer.client, 2, ids, modes, 1000, 1025, 10, results, errors), 0);
    peer.finish();
    Wire want;
    want.head(110, b.kind, 3, 0, 2);
    want.i32(kId5).i32(0).i32(0).time(1000, b.dbl).time(1020, b.dbl).time(1, b.dbl);
    want.i32(kId6).i32(11).i32(0).time(1000, b.dbl).time(1020, b.dbl).time(10, b.dbl);
    want.end();
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.requests[0], want.bytes);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(errors[i], 17);
        ASSERT_NE(results[i], nullptr);
        EXPECT_EQ(zc2_num_rows(results[i]), 0);
        zc2_free_result(results[i]);
    }
}

TEST_P(HistoryRequest, ByNameSendsTheNamesAndTheCallersInterval) {
    const Branch b = GetParam();
    ScriptedSession peer;
    peer.start({b.version, b.dbl}, {Step{refusing_reply(2, b.kind == 0x30)}});
    ZCGroup* g = zc2_new_group();
    zc2_add_group_point(g, "unit1.boiler.drum_lvl");
    zc2_add_group_point(g, "UNIT1.BOILER.STEAM_P");
    const int modes[] = {0, 4};
    ZCResult* results[2] = {};
    int errors[2] = {};
    ASSERT_EQ(zc2_get_history_byname(peer.client, g, modes, 0, 600, 60, results, errors), 0);
    peer.finish();
    Wire want;
    // Without a server list the database number is -1.
    want.head(110, b.kind, 0xFFFF, 1, 2);
    want.str("UNIT1.BOILER.DRUM_LVL").i32(0).i32(0).time(0, b.dbl).time(600, b.dbl).time(60, b.dbl);
    want.str("UNIT1.BOILER.STEAM_P").i32(4).i32(0).time(0, b.dbl).time(600, b.dbl).time(60, b.dbl);
    want.end();
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.requests[0], want.bytes);
    for (ZCResult* r : results) zc2_free_result(r);
    zc2_free_group(g);
}

INSTANTIATE_TEST_SUITE_P(Versions, HistoryRequest,
                         ::testing::Values(Branch{0x50001, true, 0x30}, Branch{0x30200, false, 0x30},
                                           Branch{0x30100, true, 0x29}, Branch{0x30000, false, 0x29}));

// The end alignment, through the per-point call that aligns the caller's
// own array: what is sent, what the caller's array and the result keep.
struct Alignment {
    double begin, end, interval, aligned;
};

class HistoryAlignment : public ::testing::TestWithParam<Alignment> {};

TEST_P(HistoryAlignment, EndIsPulledBackByWholeSeconds) {
    const Alignment a = GetParam();
    ScriptedSession peer;
    peer.start({0x50001, true}, {Step{refusing_reply(1, true)}});
    const int ids[] = {kId5};
    const int modes[] = {1};
    double begins[] = {a.begin}, ends[] = {a.end}, intervals[] = {a.interval};
    ZCResult* results[1] = {};
    int errors[1] = {};
    ASSERT_EQ(zc2_get_archive_byid(peer.client, 1, ids, modes, begins, ends, intervals, results,
                                   errors),
              0);
    peer.finish();
    EXPECT_EQ(ends[0], a.aligned);
    Wire want;
    want.head(110, 0x30, 3, 0, 1).i32(kId5).i32(1).i32(0).f64(a.begin).f64(a.aligned).f64(a.interval).end();
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.requests[0], want.bytes);
    zc2_free_result(results[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryAlignment,
    ::testing::Values(Alignment{0, 25, 10, 20}, Alignment{0, 25.5, 10, 20.5},
                      Alignment{0, 131400, 3600, 129600}, Alignment{0, 20, 10, 20},
                      Alignment{100, 50, 10, 50},      // a reversed range keeps its end
                      Alignment{0, 25, 0, 25},         // no interval: nothing to align to
                      Alignment{0, 1e300, 10, 1e300}));  // too far out for 64-bit ticks

TEST(HistoryRequestArgs, NothingIsSentForEmptyCallsOrNullArguments) {
    ZCResult* results[1] = {reinterpret_cast<ZCResult*>(1)};
    int errors[1] = {};
    const int ids[] = {kId5};
    const int modes[] = {0};
    EXPECT_EQ(zc2_get_history_byid(nullptr, 0, ids, modes, 0, 10, 1, results, errors), 0);
    EXPECT_EQ(zc2_get_history_byname(nullptr, nullptr, modes, 0, 10, 1, results, errors), 0);
    EXPECT_EQ(zc2_get_history_byid(nullptr, 1, ids, modes, 0, 10, 1, results, errors), -1);
    EXPECT_EQ(zc2_get_history_ex(nullptr, 1, nullptr, modes, 0, 10, 1, results, errors), -1);
}

}  // namespace
