// Alarm reads byte for byte: the request of every form, records decoded in
// both time formats and fetched in the order they arrived, and replies that
// do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/zc_alarm_record.h"
#include "commands/zc_result.h"
#include "connection/zc_client.h"
#include "support/scripted_session.h"

namespace {

using AlarmCall = std::function<int(ZCClient*, ZCResult**)>;

// One request form: the call under test, whether the peer uses 8-byte times, and the exact request
// bytes it must send.
struct RequestCase {
    const char* name;
    bool double_times;
    AlarmCall call;
    Bytes request;
};

// A reply announcing zero records, followed straight by the end marker.
Bytes empty_reply() { return Wire().reply(0).end().bytes; }

// The caller owns the returned group and frees it with zc2_free_group.
ZCGroup* group_of(std::initializer_list<const char*> names) {
    ZCGroup* g = zc2_new_group();
    for (const char* n : names) zc2_add_group_point(g, n);
    return g;
}

std::vector<RequestCase> request_cases() {
    // Static storage lets the capture-free lambdas below use the ids.
    static const int ids[] = {0x00600005, 7};
    // Real forms send 0 and no times; history forms send 1 and the two times. With 4-byte times
    // the doubles are truncated to whole seconds, so 100.5 and 200.9 go out as 100 and 200. Names
    // go out upper-cased, "u1.b.p" as "U1.B.P".
    return {
        {"real by id", true, [](ZCClient* c, ZCResult** r) { return zc2_get_real_alarm_byid(c, 2, ids, r); },
         Wire().head(110, 0x2A, 3, 0, 2).u32(0).i32(ids[0]).i32(7).end().bytes},
        {"hist by id", true,
         [](ZCClient* c, ZCResult** r) { return zc2_get_hist_alarm_byid(c, 1, ids, 100.5, 200.25, r); },
         Wire().head(110, 0x2A, 3, 0, 1).u32(1).f64(100.5).f64(200.25).i32(ids[0]).end().bytes},
        {"hist by id, 4-byte times", false,
         [](ZCClient* c, ZCResult** r) { return zc2_get_hist_alarm_byid(c, 1, ids, 100.5, 200.9, r); },
         Wire().head(110, 0x2A, 3, 0, 1).u32(1).u32(100).u32(200).i32(ids[0]).end().bytes},
        {"real by name", true,
         [](ZCClient* c, ZCResult** r) {
             // The group is freed as soon as the call returns, so the request has to be built from
             // its names during the call.
             ZCGroup* g = group_of({"u1.b.p", "x"});
             int rc = zc2_get_real_alarm_byname(c, g, r);
             zc2_free_group(g);
             return rc;
         },
         Wire().head(110, 0x2A, 0x7FF, 1, 2).u32(0).str("U1.B.P").str("X").end().bytes},
        {"hist by name", true,
         [](ZCClient* c, ZCResult** r) {
             ZCGroup* g = group_of({"a.b"});
             int rc = zc2_get_hist_alarm_byname(c, g, 1, 2, r);
             zc2_free_group(g);
             return rc;
         },
         Wire().head(110, 0x2A, 0x7FF, 1, 1).u32(1).f64(1).f64(2).str("A.B").end().bytes},
        {"real children by id", true,
         [](ZCClient* c, ZCResult** r) { return zc2_get_real_child_alarm_byid(c, 0x00400010, r); },
         Wire().head(110, 0x2B, 2, 0, 1).u32(0).i32(0x00400010).end().bytes},
        {"hist children by id", true,
         [](ZCClient* c, ZCResult** r) { return zc2_get_hist_child_alarm_byid(c, 9, 5, 6, r); },
         Wire().head(110, 0x2B, 0, 0, 1).u32(1).f64(5).f64(6).i32(9).end().bytes},
        {"real children by name", true,
         [](ZCClient* c, ZCResult** r) { return zc2_get_real_child_alarm_byname(c, "unit1.boiler", r); },
         Wire().head(110, 0x2B, 0x7FF, 1, 1).u32(0).str("UNIT1.BOILER").end().bytes},
        {"hist children by name", false,
         [](ZCClient* c, ZCResult** r) { return zc2_get_hist_child_alarm_byname(c, "Unit1", 7, 8, r); },
         Wire().head(110, 0x2B, 0x7FF, 1, 1).u32(1).u32(7).u32(8).str("UNIT1").end().bytes},
    };
}

// A reply announcing no records gives a result of 0 rows whose first fetch
// returns 0.
TEST(AlarmRequest, EveryFormSendsItsItems) {
    for (const RequestCase& c : request_cases()) {
        SCOPED_TRACE(c.name);
        PeerSetup setup;
        setup.double_times = c.double_times;
        ScriptedSession f;
        // One scripted reply per session, so a second request would find nothing to answer it.
        f.start(setup, {{empty_reply()}});
        ZCResult* r = nullptr;
        ASSERT_EQ(c.call(f.client, &r), 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(zc2_alarm_num_rows(r), 0);
        ZCAlarmValue v{};
        EXPECT_EQ(zc2_alarm_fetch_value(r, &v), 0);
        // The result is freed before finish; the single recorded request is then compared byte for
        // byte.
        zc2_alarm_free_result(r);
        f.finish();
        ASSERT_EQ(f.requests.size(), 1u);
        EXPECT_EQ(f.requests[0], c.request);
    }
}

// Zero or negative counts, an empty group and a null group return 0 without sending, and r keeps
// its sentinel, which is never dereferenced. A null result pointer or a null name returns -1.
TEST(AlarmRequest, EmptyRequestsSendNothingAndLeaveTheResult) {
    ScriptedSession f;
    f.start({}, {});
    ZCResult* sentinel = reinterpret_cast<ZCResult*>(0x1);
    ZCResult* r = sentinel;
    const int id = 5;
    ZCGroup* empty = zc2_new_group();
    EXPECT_EQ(zc2_get_real_alarm_byid(f.client, 0, &id, &r), 0);
    EXPECT_EQ(zc2_get_hist_alarm_byid(f.client, -1, &id, 0, 1, &r), 0);
    EXPECT_EQ(zc2_get_real_alarm_byname(f.client, empty, &r), 0);
    EXPECT_EQ(zc2_get_hist_alarm_byname(f.client, nullptr, 0, 1, &r), 0);
    EXPECT_EQ(r, sentinel);
    EXPECT_EQ(zc2_get_real_alarm_byid(f.client, 1, &id, nullptr), -1);
    EXPECT_EQ(zc2_get_real_child_alarm_byname(f.client, nullptr, &r), -1);
    zc2_free_group(empty);
    f.finish();
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.late.empty());
}

// One record in a reply: the three times, id, value type byte, status word, the raw value bytes,
// and the number fetching must give.
struct AlarmRow {
    double tm, tf, ta;
    int32_t id;
    uint8_t type;
    uint16_t status;
    Bytes value;  // the four value bytes
    double av;    // what fetching gives
};

// Record layout: the three times as doubles or truncated 4-byte integers, then id, type, one
// filler byte 0xEE that no expected value depends on, the status word and the four value bytes.
Bytes alarm_record(const AlarmRow& a, bool double_times) {
    Wire w;
    for (double t : {a.tm, a.tf, a.ta}) double_times ? w.f64(t) : w.i32(static_cast<int32_t>(t));
    return w.i32(a.id).u8(a.type).u8(0xEE).u16(a.status).raw(a.value).bytes;
}

// Types 0x20 and 0x24 read the value bytes as a float, 0x23 as a 32-bit integer, 0x22 as a 16-bit
// integer from the first two bytes (ff fe is -2), and 0x21 ignores them. Times are whole seconds
// so both time formats read back equal, and they are out of order to show that fetching does not
// sort.
std::vector<AlarmRow> mixed_rows() {
    return {
        {300, 310, 320, 0x00200001, 0x20, 0x0004, Wire().f32(1.5f).bytes, 1.5},
        {100, 0, 0, 0x00200002, 0x22, 0x0008, {0xFF, 0xFE, 0x12, 0x34}, -2},
        {200, 205, 0, 0x00200003, 0x23, 0x0010, Wire().i32(-70000).bytes, -70000},
        {50, 60, 70, 0x00200004, 0x24, 0x0020, Wire().f32(-0.25f).bytes, -0.25},
        {400, 0, 0, 0x00200005, 0x21, 0x0101, {9, 9, 9, 9}, 1},  // bit 0 of the status
        {410, 0, 0, 0x00200005, 0x21, 0x0100, {9, 9, 9, 9}, 0},
    };
}

// Records come out in the order the server sent them, times widened from
// whole seconds where the connection carries 4-byte times.
TEST(AlarmFetch, RecordsComeOutInArrivalOrderInBothFormats) {
    for (bool double_times : {true, false}) {
        SCOPED_TRACE(double_times ? "8-byte times" : "4-byte times");
        const std::vector<AlarmRow> rows = mixed_rows();
        Wire reply;
        reply.reply(static_cast<uint32_t>(rows.size()));
        for (const AlarmRow& a : rows) reply.raw(alarm_record(a, double_times));
        PeerSetup setup;
        setup.double_times = double_times;
        ScriptedSession f;
        f.start(setup, {{reply.end().bytes}});
        // The reply decides the records; the requested id need not match them.
        const int id = 0x00200001;
        ZCResult* r = nullptr;
        ASSERT_EQ(zc2_get_real_alarm_byid(f.client, 1, &id, &r), 0);
        EXPECT_EQ(zc2_alarm_num_rows(r), static_cast<int>(rows.size()));
        for (const AlarmRow& a : rows) {
            ZCAlarmValue v{};
            ASSERT_EQ(zc2_alarm_fetch_value(r, &v), 1);
            EXPECT_EQ(v.ID, a.id);
            EXPECT_EQ(v.TM, a.tm);
            EXPECT_EQ(v.TF, a.tf);
            EXPECT_EQ(v.TA, a.ta);
            // The cast to 16 bits makes the comparison hold however DS is signed: 0x0101 is 257.
            EXPECT_EQ(static_cast<uint16_t>(v.DS), a.status);
            EXPECT_EQ(v.AV, a.av);
        }
        ZCAlarmValue v{};
        // Fetching past the last record keeps returning 0 rather than failing.
        EXPECT_EQ(zc2_alarm_fetch_value(r, &v), 0);
        EXPECT_EQ(zc2_alarm_fetch_value(r, &v), 0);
        zc2_alarm_free_result(r);
    }
}

// Decodes one record directly with 4-byte times: its value bytes are all zero, yet AV is 1 because
// bit 0 of status 0x0101 is set.
TEST(AlarmFetch, DigitalRecordTakesItsValueFromTheStatusWord) {
    const AlarmRow dx{1000, 0, 0, 77, 0x21, 0x0101, {0, 0, 0, 0}, 1};
    const Bytes record = alarm_record(dx, false);
    ZCAlarmValue v{};
    zc_decode_alarm_record(record.data(), false, v);
    EXPECT_EQ(v.AV, 1.0);
    EXPECT_EQ(v.DS, 257);
    EXPECT_EQ(v.TM, 1000.0);
}

TEST(AlarmFetch, UnknownValueTypeLeavesTheValueAlone) {
    // None of these types is in 0x20..0x24, so the preset AV of -123 must survive while id and
    // status are still decoded.
    for (uint8_t type : {0x00, 0x1F, 0x25, 0x30, 0xFF}) {
        const AlarmRow row{1, 2, 3, 4, type, 5, Wire().f32(9.0f).bytes, 0};
        const Bytes record = alarm_record(row, true);
        ZCAlarmValue v{};
        v.AV = -123.0;
        zc_decode_alarm_record(record.data(), true, v);
        EXPECT_EQ(v.AV, -123.0);
        EXPECT_EQ(v.ID, 4);
        EXPECT_EQ(v.DS, 5);
    }
}

// A result of another kind is refused: with no cursor the fetch ends at once with 0, and with a
// chunk and cursor in place it returns -1; null arguments also give -1.
TEST(AlarmFetch, OnlyAlarmResultsAreFetched) {
    std::unique_ptr<ZCResult> history = zc_make_result();
    history->kind = ZC_RESULT_VALUES;
    history->record_size = 16;
    ZCAlarmValue v{};
    EXPECT_EQ(zc2_alarm_fetch_value(history.get(), &v), 0);  // no cursor yet
    ASSERT_EQ(history->add_chunk(std::make_unique<uint8_t[]>(16), 1, 16, ZCFetchOrder::Backward), 0);
    history->cursor = history->head.get();
    EXPECT_EQ(zc2_alarm_fetch_value(history.get(), &v), -1);
    EXPECT_EQ(zc2_alarm_fetch_value(nullptr, &v), -1);
    EXPECT_EQ(zc2_alarm_fetch_value(history.get(), nullptr), -1);
}

struct BadReply {
    const char* name;
    Bytes reply;
    int rc;
    std::string message;
};

// The server decides the count; a count that the bytes do not back, a
// wrong end marker or an error head all fail without handing out a result.
TEST(AlarmFailures, RepliesThatDoNotFitBreakTheConnection) {
    // One valid record, reused to build replies whose count disagrees with the data.
    const AlarmRow row{1, 2, 3, 4, 0x20, 0, Wire().f32(1).bytes, 1};
    const Bytes one = alarm_record(row, true);
    // "fewer records" announces 3 but carries 2, "wrong end" puts 0 where the end marker goes, and
    // the two huge counts have only one record behind them; all of these fail at the end check
    // with -97, while an error head returns -10.
    const std::vector<BadReply> cases = {
        {"error head", Wire().reply(0, 0xFFFFFFFF).end().bytes, -10, "get_alarm: read real alarm error\n"},
        {"bad magic", Wire().u32(0x10203041).u32(0).u32(0).end().bytes, -97,
         "get_alarm: read real alarm error\n"},
        {"fewer records", Wire().reply(3).raw(one).raw(one).end().bytes, -97, "get_history: read end erorr\n"},
        {"wrong end", Wire().reply(1).raw(one).u32(0).bytes, -97, "get_history: read end erorr\n"},
        {"huge count", Wire().reply(0x7FFFFFFF).raw(one).end().bytes, -97, "get_history: read end erorr\n"},
        {"count beyond int", Wire().reply(0xFFFFFFF0).raw(one).end().bytes, -97, "get_history: read end erorr\n"},
    };
    for (const BadReply& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession f;
        f.start({}, {{c.reply, false, true}});
        const int id = 4;
        ZCResult* r = nullptr;
        int rc = 0;
        EXPECT_EQ(captured_stderr([&] { rc = zc2_get_real_alarm_byid(f.client, 1, &id, &r); }), c.message);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(r, nullptr);
        // A failed reply leaves the primary connection in state -1, and the next call fails with
        // -98.
        EXPECT_EQ(f.client->primary->state, -1);
        EXPECT_EQ(zc2_get_real_alarm_byid(f.client, 1, &id, &r), -98);
    }
}

}  // namespace
