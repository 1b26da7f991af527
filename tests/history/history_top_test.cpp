// The paged top read against a scripted server: page bounds (raw pages of
// at least 7200 s, others at most remaining x interval), kind 0x29 on every
// server version, the 32-bit interval with 8-byte times, empty pages that
// move on, records dropped beyond max count, the name upper-cased, the
// argument checks and the failure messages.
#include <gtest/gtest.h>

#include <vector>

#include "support/scripted_session.h"

namespace {


constexpr int kId = 0x00400009;  // database 2

// Builds one page answer: the type byte, then (if there are records) their count and each record,
// then a closing 0; an empty page is the type byte and that 0 alone. Each record has its time in
// the session's width, status 7, and the value t/2 as float32, or as float64 when doubles is set.
Bytes page_reply(uint8_t type, std::vector<double> times, bool dbl, bool doubles = false) {
    Wire w;
    w.reply(1).u8(type);
    if (!times.empty()) {
        w.i32(static_cast<int32_t>(times.size()));
        for (double t : times) {
            w.time(t, dbl).u16(7);
            if (doubles) w.f64(t / 2);
            else w.f32(static_cast<float>(t / 2));
        }
    }
    return w.i32(0).end().bytes;
}

// The expected page request: kind 0x29, database 2, one point, the mode, begin and end in the
// session's time width, and the interval always as a 32-bit integer.
Bytes page_request(int mode, double begin, double end, int interval, bool dbl) {
    Wire w;
    w.head(110, 0x29, 2, 0, 1).i32(kId).i32(mode).i32(0).time(begin, dbl).time(end, dbl);
    return w.i32(interval).end().bytes;
}

TEST(HistoryTop, RawPagesAreAtLeast7200SecondsAndAnEmptyPageMovesOn) {
    ScriptedSession peer;
    // Records arrive newest first; the copy takes them oldest first.
    peer.start({0x50001, true},
               {Step{page_reply(0x20, {}, true)},
                Step{page_reply(0x20, {9000, 8000, 7300}, true)},
                Step{page_reply(0x20, {19000, 18000, 17000, 16000, 15000, 14900, 14800, 14700,
                                       14600, 14500, 14401},
                                true)}});
    double times[10], values[10];
    short statuses[10];
    int n = -1;
    ASSERT_EQ(zc2_get_histroy_top_byid(peer.client, kId, 0, 0, 20000, 1, 10, times, statuses,
                                       values, &n),
              0);
    peer.finish();
    EXPECT_EQ(n, 10);
    ASSERT_EQ(peer.requests.size(), 3u);
    // The first raw page spans 7200 s from begin and comes back empty, so the read goes on to the
    // next page.
    EXPECT_EQ(peer.requests[0], page_request(0, 0, 7200, 1, true));
    // The next page starts one step (1 ms with 8-byte times) after the last.
    const double begin2 = 7200 + 0.001, end2 = begin2 + 7200, begin3 = end2 + 0.001;
    EXPECT_EQ(peer.requests[1], page_request(0, begin2, end2, 1, true));
    // The third page would end at 21600.002 but is cut at the range end, 20000. It returns 11
    // records, and only the 7 oldest fill the remaining slots.
    EXPECT_EQ(peer.requests[2], page_request(0, begin3, 20000, 1, true));
    const double want[10] = {7300, 8000, 9000, 14401, 14500, 14600, 14700, 14800, 14900, 15000};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(times[i], want[i]) << i;
        EXPECT_EQ(statuses[i], 7);
        // The values are the float32 that page_reply wrote, t/2.
        EXPECT_EQ(values[i], static_cast<float>(want[i] / 2));
    }
}

TEST(HistoryTop, OtherModesPageByRemainingTimesIntervalWithWholeSecondSteps) {
    ScriptedSession peer;
    peer.start({0x30000, false},
               {Step{page_reply(0x24, {240, 180}, false, true)},
                Step{page_reply(0x24, {480, 420, 360}, false, true)}});
    double times[5], values[5];
    short statuses[5];
    int n = -1;
    // Mode 11 with a 60 s interval and max 5: a non-raw page spans the remaining count times the
    // interval.
    ASSERT_EQ(zc2_get_histroy_top_byid(peer.client, kId, 11, 0, 1000, 60, 5, times, statuses,
                                       values, &n),
              0);
    peer.finish();
    EXPECT_EQ(n, 5);
    ASSERT_EQ(peer.requests.size(), 2u);
    EXPECT_EQ(peer.requests[0], page_request(11, 0, 300, 60, false));    // 5 x 60 s
    EXPECT_EQ(peer.requests[1], page_request(11, 301, 481, 60, false));  // 3 left
    EXPECT_EQ(values[0], 90);  // the float64 of the record, oldest first
    EXPECT_EQ(times[4], 480);
}

TEST(HistoryTop, ByNameSendsTheNameUpperCased) {
    ScriptedSession peer;
    peer.start({0x50001, true}, {Step{page_reply(0x20, {110, 100}, true)}});
    double times[2], values[2];
    short statuses[2];
    int n = -1;
    // Mode 1 with a 10 s interval and max 2 gives a page from 100 to 100 + 2 x 10 = 120.
    ASSERT_EQ(zc2_get_histroy_top_byname(peer.client, "unit1.Boiler.drum_lvl", 1, 100, 200, 10,
                                         2, times, statuses, values, &n),
              0);
    peer.finish();
    EXPECT_EQ(n, 2);
    Wire w;
    // No tree (option 0x400): the database is unknown there, 0x7FF.
    w.head(110, 0x29, 0x7FF, 1, 1).str("UNIT1.BOILER.DRUM_LVL").i32(1).i32(0).f64(100).f64(120);
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.requests[0], w.i32(10).end().bytes);
}

TEST(HistoryTop, ArgumentChecksSendNothing) {
    ScriptedSession peer;
    peer.start({0x50001, true}, {});
    double t[1], v[1];
    short s[1];
    int n = -1;
    // max 0 returns at once with n set to 0, and begin equal to end also returns 0.
    EXPECT_EQ(zc2_get_histroy_top_byid(peer.client, kId, 0, 0, 10, 1, 0, t, s, v, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(zc2_get_histroy_top_byid(peer.client, kId, 0, 10, 10, 1, 1, t, s, v, &n), 0);
    // A null output array, mode 15, mode -1, a zero interval and a null name each give -10.
    EXPECT_EQ(zc2_get_histroy_top_byid(peer.client, kId, 0, 0, 10, 1, 1, nullptr, s, v, &n), -10);
    EXPECT_EQ(zc2_get_histroy_top_byid(peer.client, kId, 15, 0, 10, 1, 1, t, s, v, &n), -10);
    EXPECT_EQ(zc2_get_histroy_top_byid(peer.client, kId, -1, 0, 10, 1, 1, t, s, v, &n), -10);
    EXPECT_EQ(zc2_get_histroy_top_byid(peer.client, kId, 1, 0, 10, 0, 1, t, s, v, &n), -10);
    EXPECT_EQ(zc2_get_histroy_top_byname(peer.client, nullptr, 0, 0, 10, 1, 1, t, s, v, &n), -10);
    peer.finish();
    EXPECT_TRUE(peer.requests.empty());
}

TEST(HistoryTop, FailuresPrintTheTopMessages) {
    double t[1], v[1];
    short s[1];
    int n = -1;
    {
        ScriptedSession peer;
        // A reply head whose second field is 0xFFFFFFFF fails at the head: the top-read message is
        // printed and -10 returned.
        peer.start({0x50001, true}, {Step{Wire().reply(0, 0xFFFFFFFF).end().bytes}});
        int rc = 0;
        EXPECT_EQ(captured_stderr([&] {
                      rc = zc2_get_histroy_top_byid(peer.client, kId, 0, 0, 10, 1, 1, t, s, v, &n);
                  }),
                  "get_history_top: read head error\n");
        EXPECT_EQ(rc, -10);
    }
    {
        ScriptedSession peer;
        // Point type 6 has no record layout.
        peer.start({0x50001, true}, {Step{Wire().reply(1).u8(0x26).i32(1).bytes, false, true}});
        int rc = 0;
        EXPECT_EQ(captured_stderr([&] {
                      rc = zc2_get_histroy_top_byid(peer.client, kId, 0, 0, 10, 1, 1, t, s, v, &n);
                  }),
                  "get_history_top: read end erorr\n");
        EXPECT_EQ(rc, -97);
        // This failure also leaves the client's status non-zero.
        EXPECT_NE(zc2_status(peer.client), 0);
    }
}

}  // namespace
