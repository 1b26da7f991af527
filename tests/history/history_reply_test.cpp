// History replies from a scripted server: both point-data forms, the fetch
// order across chunks, record decoding by mode and type byte, per-point
// refusals, and replies that lie (indices, counts, sizes, truncation),
// which must give -97 with the message and no results, never a crash or a
// huge allocation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/scripted_session.h"

namespace {


// Every point in these reads uses the same id; only a chunk's index says which point it belongs
// to.
constexpr int kId = 0x00200007;
// The exact stderr lines expected when the reply body or the reply head is bad.
constexpr char kEndError[] = "get_history: read end erorr\n";
constexpr char kHeadError[] = "get_history: read head error\n";

struct Rec {
    double time;
    int16_t status;
    float value;
};

// AX value records.
Bytes ax(const std::vector<Rec>& recs, bool dbl) {
    Wire w;
    for (const Rec& r : recs) w.time(r.time, dbl).u16(static_cast<uint16_t>(r.status)).f32(r.value);
    return w.bytes;
}

// One chunk in either form: tagged (marker, index, type, n, records) or a
// counted block (n, records; the type byte comes once per point).
Wire& tagged_chunk(Wire& w, int32_t index, uint8_t type, const std::vector<Rec>& recs, bool dbl) {
    return w.u8(1).i32(index).u8(type).i32(static_cast<int32_t>(recs.size())).raw(ax(recs, dbl));
}

struct Read {
    int rc = 0;
    std::vector<ZCResult*> results;
    std::vector<int> errors;
    std::string err;
    int status_after = 0;
};

// One read of `modes.size()` points by id against one scripted reply.
Read read_once(const Bytes& reply, std::vector<int> modes, uint32_t version = 0x50001,
               bool dbl = true, bool close = false) {
    ScriptedSession peer;
    peer.start({version, dbl}, {Step{reply, false, close}});
    Read r;
    const size_t n = modes.size();
    std::vector<int> ids(n, kId);
    // Sentinels: a non-null pointer and 12345 let the tests see that the call overwrote both, with
    // nullptr or a code.
    r.results.assign(n, reinterpret_cast<ZCResult*>(8));
    r.errors.assign(n, 12345);
    // Stderr is captured around the read alone, so r.err holds only what this call wrote.
    r.err = captured_stderr([&] {
        r.rc = zc2_get_history_byid(peer.client, static_cast<int>(n), ids.data(), modes.data(),
                                    0, 100, 1, r.results.data(), r.errors.data());
    });
    // Read after the call so the lie tests can check that the connection was left broken.
    r.status_after = zc2_status(peer.client);
    return r;
}

std::vector<double> fetch_times(ZCResult* r) {
    std::vector<double> out;
    double t = 0, v = 0;
    short s = 0;
    while (zc2_fetch_timed_value(r, &t, &s, &v) == 1) out.push_back(t);
    return out;
}

void free_all(Read& r) {
    for (ZCResult* x : r.results) zc2_free_result(x);
}

TEST(HistoryReply, TwoChunksAreFetchedInReverseOrderTagged) {
    Wire w;
    w.reply(1);
    tagged_chunk(w, 0, 0x20, {{1, 0, 1.5f}, {2, 0, 2.5f}}, true);   // A, B
    tagged_chunk(w, 0, 0x20, {{3, 0, 3.5f}, {4, 0, 4.5f}}, true);   // C, D
    w.u8(0).end();
    Read r = read_once(w.bytes, {0});
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.errors[0], 0);
    EXPECT_EQ(zc2_num_rows(r.results[0]), 4);
    // Fetches return the records in reverse arrival order, across chunk borders.
    EXPECT_EQ(fetch_times(r.results[0]), (std::vector<double>{4, 3, 2, 1}));
    double t = -1, v = -1;
    short s = -1;
    // Once the records run out, each further fetch returns 0, not -1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zc2_fetch_timed_value(r.results[0], &t, &s, &v), 0);
    free_all(r);
}

TEST(HistoryReply, TwoBlocksAreFetchedInReverseOrderPointByPoint) {
    Wire w;
    // In the point-by-point form the type byte comes once, right after the head, and a count of 0
    // ends the point.
    w.reply(1).u8(0x20);
    w.i32(2).raw(ax({{1, 0, 1}, {2, 0, 2}}, false));
    w.i32(2).raw(ax({{3, 0, 3}, {4, 0, 4}}, false));
    w.i32(0).end();
    // With version 0x30100 the reply takes this form, here with int32 times.
    Read r = read_once(w.bytes, {0}, 0x30100, false);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(fetch_times(r.results[0]), (std::vector<double>{4, 3, 2, 1}));
    free_all(r);
}

TEST(HistoryReply, InterleavedChunksLandInTheirOwnPointsAndUnmentionedPointsGetMinus10) {
    Wire w;
    w.reply(3);
    tagged_chunk(w, 1, 0x20, {{10, 0, 1}}, false);
    tagged_chunk(w, 0, 0x20, {{20, 0, 2}}, false);
    tagged_chunk(w, 1, 0x20, {{11, 0, 3}}, false);
    w.u8(0xFF);  // a negative marker ends the data as well
    w.end();
    Read r = read_once(w.bytes, {0, 0, 0}, 0x30200, false);
    ASSERT_EQ(r.rc, 0);
    // Point 2 gets no chunk, so its code is -10 and fetching from it returns -1.
    EXPECT_EQ(r.errors, (std::vector<int>{0, 0, -10}));
    EXPECT_EQ(fetch_times(r.results[0]), (std::vector<double>{20}));
    EXPECT_EQ(fetch_times(r.results[1]), (std::vector<double>{11, 10}));
    double t, v;
    short s;
    EXPECT_EQ(zc2_fetch_timed_value(r.results[2], &t, &s, &v), -1);
    free_all(r);
}

TEST(HistoryReply, RefusedPointHasItsCodeAndNothingToFetch) {
    Wire w;
    // Type byte 0x80 marks a refusal: instead of records, an int32 code (17) for point 0.
    w.reply(2).u8(1).i32(0).u8(0x80).i32(17);
    tagged_chunk(w, 1, 0x20, {{5, 0, 1}}, true);
    w.u8(0).end();
    Read r = read_once(w.bytes, {0, 0});
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.errors, (std::vector<int>{17, 0}));
    double t, v;
    short s;
    EXPECT_EQ(zc2_fetch_timed_value(r.results[0], &t, &s, &v), -1);
    int n = 7;
    // The many-record fetch fails the same way and leaves the count untouched.
    EXPECT_EQ(zc2_fetch_timed_value_ex(r.results[0], 4, &t, &s, &v, &n), -1);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(fetch_times(r.results[1]), (std::vector<double>{5}));
    free_all(r);
}

// Value records by point type, double records and statistics records.
TEST(HistoryReply, RecordsDecodeByModeAndTypeByte) {
    for (bool dbl : {true, false}) {
        Wire w;
        w.reply(6);
        // Type 0x21 carries one byte per record whose bit 0 is the value, so 0xFE reads as 0 and
        // 0x03 as 1; 0x22 carries a signed 16-bit value, 0x23 an int32, 0x24 a double.
        w.u8(1).i32(0).u8(0x21).i32(2).time(1, dbl).u16(0x0100).u8(0xFE).time(2, dbl).u16(0).u8(0x03);
        w.u8(1).i32(1).u8(0x22).i32(1).time(3, dbl).u16(0x8000).u16(0xFFFE);
        w.u8(1).i32(2).u8(0x23).i32(1).time(4, dbl).u16(1).i32(-70000);
        w.u8(1).i32(3).u8(0x24).i32(1).time(5, dbl).u16(2).f64(-1.25);
        w.u8(1).i32(4).u8(0x21).i32(1).time(6, dbl).u16(3).f64(6.5);  // avg: a double whatever the type
        w.u8(1).i32(5).u8(0x20).i32(1).time(7, dbl).u16(4).f64(1).f64(2).f64(3);
        w.time(8, dbl).time(9, dbl).f64(4).f64(5).f64(6);
        w.u8(0).end();
        // Mode 15 gets statistics records: time, status, three doubles, two times and three more
        // doubles.
        Read r = read_once(w.bytes, {0, 1, 2, 4, 11, 15}, 0x50001, dbl);
        ASSERT_EQ(r.rc, 0) << dbl;
        double t = 0, v = 0;
        short s = 0;
        ASSERT_EQ(zc2_fetch_timed_value(r.results[0], &t, &s, &v), 1);
        EXPECT_EQ(t, 2);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(v, 1);  // the last record first; bit 0
        ASSERT_EQ(zc2_fetch_timed_value(r.results[0], &t, &s, &v), 1);
        EXPECT_EQ(t, 1);
        EXPECT_EQ(s, 0x0100);
        EXPECT_EQ(v, 0);
        ASSERT_EQ(zc2_fetch_timed_value(r.results[1], &t, &s, &v), 1);
        EXPECT_EQ(t, 3);
        EXPECT_EQ(s, static_cast<short>(0x8000));
        EXPECT_EQ(v, -2);
        ASSERT_EQ(zc2_fetch_timed_value(r.results[2], &t, &s, &v), 1);
        EXPECT_EQ(v, -70000);
        ASSERT_EQ(zc2_fetch_timed_value(r.results[3], &t, &s, &v), 1);
        EXPECT_EQ(t, 5);
        EXPECT_EQ(v, -1.25);
        ASSERT_EQ(zc2_fetch_timed_value(r.results[4], &t, &s, &v), 1);
        EXPECT_EQ(t, 6);
        EXPECT_EQ(s, 3);
        EXPECT_EQ(v, 6.5);
        // Each fetch kind returns -1 on a result of the other kind.
        EXPECT_EQ(zc2_fetch_timed_value(r.results[5], &t, &s, &v), -1);
        ZCStatValue st{};
        EXPECT_EQ(zc2_fetch_stat_value(r.results[0], &st), -1);
        ASSERT_EQ(zc2_fetch_stat_value(r.results[5], &st), 1);
        EXPECT_EQ(st.time, 7);
        EXPECT_EQ(st.status, 4);
        EXPECT_EQ(st.value1, 1);
        EXPECT_EQ(st.value2, 2);
        EXPECT_EQ(st.value3, 3);
        EXPECT_EQ(st.time1, 8);
        EXPECT_EQ(st.time2, 9);
        EXPECT_EQ(st.value4, 4);
        EXPECT_EQ(st.value5, 5);
        EXPECT_EQ(st.value6, 6);
        // Then 0 once the single statistics record is used up.
        EXPECT_EQ(zc2_fetch_stat_value(r.results[5], &st), 0);
        free_all(r);
    }
}

TEST(HistoryReply, FetchManyStopsAtMaxOrWhenRecordsRunOut) {
    Wire w;
    w.reply(1);
    tagged_chunk(w, 0, 0x20, {{1, 0, 1}, {2, 0, 2}}, true);
    tagged_chunk(w, 0, 0x20, {{3, 0, 3}, {4, 0, 4}}, true);
    w.u8(0).end();
    Read r = read_once(w.bytes, {0});
    ASSERT_EQ(r.rc, 0);
    double t[4], v[4];
    short s[4];
    int n = -1;
    // A full batch of max records returns 1 with n = max, latest first.
    EXPECT_EQ(zc2_fetch_timed_value_ex(r.results[0], 3, t, s, v, &n), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(t[0], 4);
    EXPECT_EQ(t[2], 2);
    EXPECT_EQ(v[1], 3);
    // Fewer than max left returns 0 with n set to what was copied: here 1, then 0.
    EXPECT_EQ(zc2_fetch_timed_value_ex(r.results[0], 3, t, s, v, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(zc2_fetch_timed_value_ex(r.results[0], 3, t, s, v, &n), 0);
    EXPECT_EQ(n, 0);
    free_all(r);
}

// --- replies that lie ---

struct Lie {
    const char* name;
    Bytes body;        // after the reply head
    int mode;
    uint32_t version;  // 0x50001 tagged, 0x30100 point by point
    bool close;        // the server closes after sending
};

std::vector<Lie> lies() {
    // Each body follows a reply head of count 1; rec and recs3 hold one and three records with
    // double times.
    auto rec = ax({{1, 0, 1}}, true);
    auto recs3 = ax({{1, 0, 1}, {2, 0, 2}, {3, 0, 3}}, true);
    std::vector<Lie> v;
    v.push_back({"IndexPastTheEnd", Wire().u8(1).i32(1).u8(0x20).i32(1).raw(rec).u8(0).end().bytes, 0, 0x50001, false});
    v.push_back({"NegativeIndex", Wire().u8(1).i32(-1).u8(0x20).i32(1).raw(rec).u8(0).end().bytes, 0, 0x50001, false});
    // Type bytes 0x27 and 0x29 lie past the 0x20 to 0x24 seen in valid replies.
    v.push_back({"PointType7", Wire().u8(1).i32(0).u8(0x27).i32(1).raw(rec).u8(0).end().bytes, 0, 0x50001, false});
    v.push_back({"ModeWithoutRecords", Wire().u8(1).i32(0).u8(0x20).i32(1).raw(rec).u8(0).end().bytes, 3, 0x50001, false});
    v.push_back({"HugeCountFewBytes", Wire().u8(1).i32(0).u8(0x20).i32(0x7FFFFFFF).raw(recs3).bytes, 0, 0x50001, true});
    // Mode 15 makes each record a statistics record, so the claimed count times the record size is
    // beyond 32 bits.
    v.push_back({"CountTimesSizeOverflows", Wire().u8(1).i32(0).u8(0x20).i32(0x7FFFFFFF).raw(recs3).bytes, 15, 0x50001, false});
    v.push_back({"TruncatedChunk", Wire().u8(1).i32(0).u8(0x20).i32(5).raw(recs3).bytes, 0, 0x50001, true});
    // Point 0 starts with type 0x20 and a later chunk names 0x24.
    v.push_back({"TypeChangesBetweenChunks", Wire().u8(1).i32(0).u8(0x20).i32(1).raw(rec).u8(1).i32(0).u8(0x24).i32(0).u8(0).end().bytes, 0, 0x50001, false});
    // Type byte 0xFF, high bit set like the refusal byte 0x80, for a point that already has
    // records.
    v.push_back({"RefusedAfterData", Wire().u8(1).i32(0).u8(0x20).i32(1).raw(rec).u8(1).i32(0).u8(0xFF).i32(3).u8(0).end().bytes, 0, 0x50001, false});
    // The closing magic is off by one.
    v.push_back({"WrongEndMarker", Wire().u8(1).i32(0).u8(0x20).i32(1).raw(rec).u8(0).u32(0x10203041).bytes, 0, 0x50001, false});
    v.push_back({"NoEndOfData", Wire().u8(1).i32(0).u8(0x20).i32(1).raw(rec).bytes, 0, 0x50001, true});
    // Five records claimed, three sent, then the server closes.
    v.push_back({"OldFormTruncatedBlock", Wire().u8(0x20).i32(5).raw(recs3).bytes, 0, 0x30100, true});
    v.push_back({"OldFormHugeCount", Wire().u8(0x20).i32(0x7FFFFFFF).raw(recs3).bytes, 0, 0x30100, true});
    v.push_back({"OldFormPointType9", Wire().u8(0x29).i32(1).raw(rec).i32(0).end().bytes, 0, 0x30100, false});
    v.push_back({"OldFormMissingTerminator", Wire().u8(0x20).i32(1).raw(rec).bytes, 0, 0x30100, true});
    return v;
}

class HistoryLies : public ::testing::TestWithParam<Lie> {};

TEST_P(HistoryLies, GiveMinus97TheMessageAndNoResults) {
    const Lie& lie = GetParam();
    Wire w;
    w.reply(1).raw(lie.body);
    Read r = read_once(w.bytes, {lie.mode}, lie.version, true, lie.close);
    EXPECT_EQ(r.rc, -97);
    EXPECT_EQ(r.err, kEndError);
    // The sentinel was replaced by nullptr: no partial result is handed out.
    EXPECT_EQ(r.results[0], nullptr);
    EXPECT_NE(r.status_after, 0);  // the connection is broken
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryLies, ::testing::ValuesIn(lies()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryReplyHead, ErrorReplyGivesMinus10AndWrongCountMinus97) {
    // Status 0xFFFFFFFF in the head is an error reply: -10 with the head message.
    Read a = read_once(Wire().reply(0, 0xFFFFFFFF).end().bytes, {0});
    EXPECT_EQ(a.rc, -10);
    EXPECT_EQ(a.err, kHeadError);
    EXPECT_EQ(a.results[0], nullptr);
    EXPECT_NE(a.status_after, 0);
    // A head counting two points for a one-point read gives -97, still with the head message.
    Read b = read_once(Wire().reply(2).u8(0).end().bytes, {0});
    EXPECT_EQ(b.rc, -97);
    EXPECT_EQ(b.err, kHeadError);
}

}  // namespace
