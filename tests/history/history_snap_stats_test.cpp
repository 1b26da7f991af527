// Snapshots and statistics against a scripted server: the raw read they
// make, exact-time matching (the last exact record fetched wins; none gives
// 0x8000 and 0), refusals, and the one statistics record per point.
#include <gtest/gtest.h>

#include <vector>

#include "support/scripted_session.h"

namespace {


// The request head below carries database 1 for these three ids.
constexpr int kA = 0x00200001, kB = 0x00200002, kC = 0x00200003;

// Appends one record in the layout that type byte 0x24 replies use here: 8-byte time, 16-bit
// status, 8-byte value.
Wire& r8(Wire& w, double t, uint16_t status, double v) { return w.f64(t).u16(status).f64(v); }

TEST(HistorySnapshot, TakesOnlyRecordsExactlyAtTheInstant) {
    Wire reply;
    reply.reply(3);
    // Point 0: two chunks, both with a record at the instant; the one
    // fetched last (from the first chunk) wins.
    reply.u8(1).i32(0).u8(0x24).i32(2);
    r8(reply, 1001, 0, 11);
    r8(reply, 1000.5, 3, 10);
    reply.u8(1).i32(0).u8(0x24).i32(1);
    r8(reply, 1000.5, 4, 99);
    reply.u8(1).i32(1).u8(0x24).i32(2);  // point 1: nothing at the instant
    r8(reply, 1002, 0, 2);
    r8(reply, 1001, 0, 1);
    reply.u8(1).i32(2).u8(0xFF).i32(5);  // point 2: refused
    reply.u8(0).end();
    ScriptedSession peer;
    peer.start({0x50001, true}, {Step{reply.bytes}});
    const int ids[] = {kA, kB, kC};
    // Every output starts at 1, so each slot the call writes is visible, including the refused
    // one.
    short statuses[3] = {1, 1, 1};
    double values[3] = {1, 1, 1};
    int errors[3] = {1, 1, 1};
    ASSERT_EQ(zc2_get_snap_byid(peer.client, 3, ids, 1000.5, statuses, values, errors), 0);
    peer.finish();
    Wire want;
    want.head(110, 0x30, 1, 0, 3);
    // Each point is read raw (mode 0) from the instant to two seconds after it, with a 1 s
    // interval; 1000.5 gives [1000.5, 1002.5].
    for (int id : ids) want.i32(id).i32(0).i32(0).f64(1000.5).f64(1002.5).f64(1);
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.requests[0], want.end().bytes);
    EXPECT_EQ(statuses[0], 3);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(statuses[1], static_cast<short>(0x8000));
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(errors[1], 0);
    // A refused point gets the same empty snapshot as a point with no record, and keeps the
    // server's code 5.
    EXPECT_EQ(statuses[2], static_cast<short>(0x8000));
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(errors[2], 5);
}

TEST(HistorySnapshot, ByNameWithWholeSecondTimesMatchesOnlyWholeInstants) {
    Wire reply;
    reply.reply(1).u8(0x20).i32(1).i32(1000).u16(0).f32(5).i32(0).end();
    ScriptedSession peer;
    // Two scripted replies, one for each snapshot call; both carry one record at 1000 in
    // whole-second times.
    peer.start({0x30100, false}, {Step{reply.bytes}, Step{reply.bytes}});
    ZCGroup* g = zc2_new_group();
    zc2_add_group_point(g, "u.n.p");
    short s = 0;
    double v = 0;
    int e = 1;
    ASSERT_EQ(zc2_get_snap_byname(peer.client, g, 1000.7, &s, &v, &e), 0);
    EXPECT_EQ(s, static_cast<short>(0x8000));  // the record is at 1000, not 1000.7
    ASSERT_EQ(zc2_get_snap_byname(peer.client, g, 1000, &s, &v, &e), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(e, 0);
    peer.finish();
    Wire want;
    // With 4-byte times the instant 1000.7 is sent as 1000 and the end as 1002, in kind 0x29, with
    // the name upper-cased.
    want.head(110, 0x29, 0xFFFF, 1, 1).str("U.N.P").i32(0).i32(0).i32(1000).i32(1002).i32(1).end();
    ASSERT_EQ(peer.requests.size(), 2u);
    EXPECT_EQ(peer.requests[0], want.bytes);
    zc2_free_group(g);
    EXPECT_EQ(zc2_get_snap_byname(nullptr, nullptr, 0, &s, &v, &e), 0);
}

TEST(HistoryStats, OneStatRecordPerPointOverTheWholeRange) {
    Wire reply;
    reply.reply(2).u8(1).i32(0).u8(0x20).i32(1);
    // The statistics fields follow the time and status in the order value1, value2, value3, time1,
    // time2, value4, value5, value6.
    reply.f64(0).u16(0).f64(1).f64(9).f64(5).f64(100).f64(200).f64(4).f64(2).f64(40);
    reply.u8(1).i32(1).u8(0xFF).i32(-10).u8(0).end();
    ScriptedSession peer;
    peer.start({0x50001, true}, {Step{reply.bytes}});
    const int ids[] = {kA, kB};
    ZCStatValue stats[2];
    // Prefilled so that the zeroed record of the refused point shows.
    stats[1].value1 = 77;
    int errors[2] = {};
    ASSERT_EQ(zc2_get_stats_byid(peer.client, 2, ids, 0, 3600, stats, errors), 0);
    // A reversed range (10 to 5) gives -10 and sends nothing: only one request reaches the server.
    EXPECT_EQ(zc2_get_stats_byid(peer.client, 2, ids, 10, 5, stats, errors), -10);
    peer.finish();
    Wire want;
    want.head(110, 0x30, 1, 0, 2);
    // Statistics use mode 15 with the whole range as the interval: 0 to 3600 in one step of 3600.
    for (int id : ids) want.i32(id).i32(15).i32(0).f64(0).f64(3600).f64(3600);
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.requests[0], want.end().bytes);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], -10);
    EXPECT_EQ(stats[0].value1, 1);
    EXPECT_EQ(stats[0].value2, 9);
    EXPECT_EQ(stats[0].value3, 5);
    EXPECT_EQ(stats[0].time1, 100);
    EXPECT_EQ(stats[0].time2, 200);
    EXPECT_EQ(stats[0].value4, 4);
    EXPECT_EQ(stats[0].value5, 2);
    EXPECT_EQ(stats[0].value6, 40);
    EXPECT_EQ(stats[1].value1, 0);
    EXPECT_EQ(stats[1].time, 0);
}

}  // namespace
