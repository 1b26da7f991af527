// History, archive, cache and snapshot writes byte for byte: the flags of
// every call, the record encodings, grouping by point, the record limit,
// the gateway's single byte, and the failure policy with its exact texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "connection/zc_client.h"
#include "support/scripted_session.h"

namespace {

// The id's bits from 21 up pick the database field of an id request's head: 0x00600005 >> 21 = 3,
// while the small ids 3, 5 and 7 used further down give database 0.
constexpr int32_t kId = 0x00600005;  // database 3
// The half second stays in 8-byte time records; with 4-byte times the client sends whole seconds,
// as the encoding cases show.
constexpr double kTime = 1700000000.5;
constexpr short kStatus = 0x0102;
constexpr double kValue = 2.5;

// One R8 record at kTime with 8-byte times.
Wire& r8_record(Wire& w) { return w.f64(kTime).u16(kStatus).f64(kValue); }

// A block of one point by id with that record.
Bytes id_block(int32_t id) {
    // Point block layout: id (4 bytes), type (1), record count (4), then the records.
    Wire w;
    w.i32(id).u8(4).u32(1);
    return r8_record(w).bytes;
}

// Reply to a write: magic, status 0, the count, one 32-bit code per point block, then the closing
// magic.
Bytes codes_reply(std::initializer_list<int32_t> codes) {
    Wire w;
    w.reply(static_cast<uint32_t>(codes.size()));
    for (int32_t c : codes) w.i32(c);
    return w.end().bytes;
}

// One write call with the exact request payload it must produce; `call` takes the error array so
// each case can check the stored code.
struct FlagCase {
    const char* name;
    std::function<int(ZCClient*, int*)> call;
    Bytes request;
};

// The arrays are static so the capture-less lambdas below can use them and still convert to
// std::function.
std::vector<FlagCase> flag_cases() {
    static const double t[] = {kTime};
    static const short s[] = {kStatus};
    static const double v[] = {kValue};
    static const int ids[] = {kId};
    std::vector<FlagCase> cases;
    cases.push_back({"histroy_byid",
                     [](ZCClient* c, int* e) { return zc2_write_histroy_byid(c, 4, kId, 1, t, s, v, e); },
                     Wire().head(130, 0x29, 3, 0x0000, 1).raw(id_block(kId)).end().bytes});
    // The by-name request carries database 0x7FF and flag 0x0001, with the name in place of the id
    // before the type and count.
    Wire named;
    named.head(130, 0x29, 0x7FF, 0x0001, 1).str("u1.Boiler.p").u8(4).u32(1);
    cases.push_back({"histroy_byname",
                     [](ZCClient* c, int* e) {
                         return zc2_write_histroy_byname(c, 4, "u1.Boiler.p", 1, t, s, v, e);
                     },
                     r8_record(named).end().bytes});
    // Cache writes differ from history writes only by flag 0x0004 in the head.
    cases.push_back({"cache_one",
                     [](ZCClient* c, int* e) { return zc2_write_cache_one(c, 4, kId, 1, t, s, v, e); },
                     Wire().head(130, 0x29, 3, 0x0004, 1).raw(id_block(kId)).end().bytes});
    // A snapshot of one point with one time gives the same bytes as a one-record history write by
    // id.
    cases.push_back({"snap",
                     [](ZCClient* c, int* e) { return zc2_write_snap(c, 4, 1, ids, kTime, s, v, e); },
                     Wire().head(130, 0x29, 3, 0x0000, 1).raw(id_block(kId)).end().bytes});
    cases.push_back({"archive",
                     [](ZCClient* c, int* e) { return zc2_write_archive(c, 4, 1, ids, t, s, v, e); },
                     Wire().head(130, 0x29, 3, 0x0000, 1).raw(id_block(kId)).end().bytes});
    cases.push_back({"cache",
                     [](ZCClient* c, int* e) { return zc2_write_cache(c, 4, 1, ids, t, s, v, e); },
                     Wire().head(130, 0x29, 3, 0x0004, 1).raw(id_block(kId)).end().bytes});
    // Blocks always carry ids: a caller's by-name bit is not passed on.
    cases.push_back({"archive_ by-name bit dropped",
                     [](ZCClient* c, int* e) { return zc2_write_archive_(c, 4, 1, ids, t, s, v, e, 0x0005); },
                     Wire().head(130, 0x29, 3, 0x0004, 1).raw(id_block(kId)).end().bytes});
    return cases;
}

// The call returns 0 although the server's code is -23: the return value reports the exchange,
// while the per-point code goes to the error array. Starting `error` at 99 shows the code was
// stored.
TEST(WriteFlags, EveryCallSendsItsFlagsAndStoresTheCode) {
    for (const FlagCase& c : flag_cases()) {
        SCOPED_TRACE(c.name);
        ScriptedSession f;
        // One step: the server answers the single request with one code, -23.
        f.start({}, {{codes_reply({-23})}});
        int error = 99;
        EXPECT_EQ(c.call(f.client, &error), 0);
        EXPECT_EQ(error, -23);
        f.finish();
        ASSERT_EQ(f.requests.size(), 1u);
        EXPECT_EQ(f.requests[0], c.request);
    }
}

// With 0x0008 the call returns once the request is sent; nothing is read,
// so the next request still finds the reply stream in step.
TEST(WriteFlags, NoReplyFlagReturnsAfterSending) {
    const int ids[] = {kId};
    const double t[] = {kTime};
    const short s[] = {kStatus};
    const double v[] = {kValue};
    ScriptedSession f;
    // The first step sends nothing back, so the only reply in the stream belongs to the second
    // request.
    f.start({}, {{}, {codes_reply({0})}});
    // 77 must survive the first call, since with 0x0008 no code is read.
    int errors[1] = {77};
    EXPECT_EQ(zc2_write_archive_(f.client, 4, 1, ids, t, s, v, errors, 0x0008), 0);
    EXPECT_EQ(errors[0], 77);
    EXPECT_EQ(zc2_write_archive(f.client, 4, 1, ids, t, s, v, errors), 0);
    EXPECT_EQ(errors[0], 0);
    f.finish();
    ASSERT_EQ(f.requests.size(), 2u);
    // Only the first request is pinned; it shows the caller's 0x0008 reaching the head unchanged.
    EXPECT_EQ(f.requests[0], Wire().head(130, 0x29, 3, 0x0008, 1).raw(id_block(kId)).end().bytes);
}

struct EncodingCase {
    int type;
    double time;
    double value;
    bool double_times;
    Bytes record;  // time, status, value
};

TEST(WriteRecords, ValuesAndTimesAreEncodedByTypeAndFormat) {
    // Record value widths by type: 0 as 4-byte float, 1 as one byte holding bit 0, 2 as the low 16
    // bits (70000 = 0x11170 gives 0x1170), 3 as int32 cut toward zero, 4 as 8-byte double. Times
    // are 8-byte doubles or, when the greeting says otherwise, int32 cut toward zero (12.9 to 12,
    // -1.5 to -1).
    const std::vector<EncodingCase> cases = {
        {0, 10.0, 1.25, true, Wire().f64(10.0).u16(7).f32(1.25f).bytes},
        {1, 10.0, 3.0, true, Wire().f64(10.0).u16(7).u8(1).bytes},       // 3 AND 1
        {1, 10.0, 2.0, true, Wire().f64(10.0).u16(7).u8(0).bytes},
        {2, 10.0, 70000.0, true, Wire().f64(10.0).u16(7).u16(0x1170).bytes},  // low 16 bits
        {3, 10.0, -5.7, true, Wire().f64(10.0).u16(7).i32(-5).bytes},    // toward zero
        {4, 10.0, 0.1, true, Wire().f64(10.0).u16(7).f64(0.1).bytes},
        {4, 12.9, 0.1, false, Wire().u32(12).u16(7).f64(0.1).bytes},     // whole seconds
        {3, -1.5, 9.0, false, Wire().i32(-1).u16(7).i32(9).bytes},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        PeerSetup setup;
        setup.double_times = c.double_times;
        ScriptedSession f;
        f.start(setup, {{codes_reply({0})}});
        const short status = 7;
        int error = -1;
        EXPECT_EQ(zc2_write_histroy_byid(f.client, c.type, 5, 1, &c.time, &status, &c.value, &error), 0);
        f.finish();
        ASSERT_EQ(f.requests.size(), 1u);
        Wire expected;
        // Id 5 lies in database 0, and the block's type byte repeats the call's type.
        expected.head(130, 0x29, 0, 0, 1).i32(5).u8(static_cast<uint8_t>(c.type)).u32(1).raw(c.record).end();
        EXPECT_EQ(f.requests[0], expected.bytes);
    }
}

// Types -1, 5 and 36 have no record encoding; each call returns -1 and, with no steps scripted,
// any bytes sent would show up in `late`.
TEST(WriteRecords, TypesWithoutEncodingAreRefusedBeforeSending) {
    ScriptedSession f;
    f.start({}, {});
    const double t = 1, v = 1;
    const short s = 0;
    const int id = 5;
    int e = 0;
    for (int type : {-1, 5, 36}) {
        EXPECT_EQ(zc2_write_histroy_byid(f.client, type, id, 1, &t, &s, &v, &e), -1);
        EXPECT_EQ(zc2_write_archive(f.client, type, 1, &id, &t, &s, &v, &e), -1);
        EXPECT_EQ(zc2_update_alarm(f.client, type, 1, &id, &t, &s, &v, &e), -1);
    }
    f.finish();
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.late.empty());
}

// ids 7, 3, 7, 3: two blocks, id 3 first with the records of t1 and t3,
// then id 7 with t0 and t2; each block's code goes to every index of it.
TEST(WriteGrouping, RecordsGoInAscendingIdBlocksAndCodesFanOut) {
    const int ids[] = {7, 3, 7, 3};
    const double t[] = {100, 101, 102, 103};
    const short s[] = {0, 1, 2, 3};
    const double v[] = {10, 11, 12, 13};
    ScriptedSession f;
    f.start({}, {{codes_reply({-3, -7})}});
    // Starting every code at 1 shows that each of the four indices received its block's code.
    int errors[4] = {1, 1, 1, 1};
    EXPECT_EQ(zc2_write_archive(f.client, 3, 4, ids, t, s, v, errors), 0);
    EXPECT_EQ(errors[0], -7);
    EXPECT_EQ(errors[1], -3);
    EXPECT_EQ(errors[2], -7);
    EXPECT_EQ(errors[3], -3);
    f.finish();
    Wire w;
    w.head(130, 0x29, 0, 0, 2);
    w.i32(3).u8(3).u32(2).f64(101).u16(1).i32(11).f64(103).u16(3).i32(13);
    w.i32(7).u8(3).u32(2).f64(100).u16(0).i32(10).f64(102).u16(2).i32(12);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

TEST(WriteGrouping, SnapshotSendsOneRecordBlockPerIdInCallerOrder) {
    // The duplicate id 4 is neither merged nor sorted: three blocks go out in the caller's order,
    // each with the single snapshot time, and the three codes map back by position.
    const int ids[] = {0x00600009, 4, 4};
    const short s[] = {1, 2, 3};
    const double v[] = {1.5, 2.5, 3.5};
    ScriptedSession f;
    f.start({}, {{codes_reply({5, 6, 7})}});
    int errors[3] = {};
    EXPECT_EQ(zc2_write_snap(f.client, 0, 3, ids, 50.0, s, v, errors), 0);
    EXPECT_EQ(errors[0], 5);
    EXPECT_EQ(errors[1], 6);
    EXPECT_EQ(errors[2], 7);
    f.finish();
    Wire w;
    w.head(130, 0x29, 3, 0, 3);
    // Type 0 sends each value as a 4-byte float after the shared time 50.0.
    for (int i = 0; i < 3; ++i) w.i32(ids[i]).u8(0).u32(1).f64(50.0).u16(static_cast<uint16_t>(s[i])).f32(static_cast<float>(v[i]));
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

// The record count announced by a point block of a request.
uint32_t block_count(const Bytes& request) { return get_be32(request, 20 + 4 + 1); }

TEST(WriteLimit, HundredThousandRecordsAreSentOneMoreIsRefused) {
    // 100001 is one past the history limit, so n - 1 records are the largest accepted write.
    const int n = 100001;
    std::vector<double> t(n), v(n);
    std::vector<short> s(n);
    for (int i = 0; i < n; ++i) t[i] = v[i] = i;
    {
        ScriptedSession f;
        f.start({}, {{codes_reply({0})}});
        int error = -1;
        EXPECT_EQ(zc2_write_histroy_byid(f.client, 4, 5, n - 1, t.data(), s.data(), v.data(), &error), 0);
        EXPECT_EQ(error, 0);
        f.finish();
        ASSERT_EQ(f.requests.size(), 1u);
        // 20-byte head, 9-byte block header, 18 bytes per R8 record (8 time, 2 status, 8 value),
        // 4-byte end: 1800033 bytes for 100000 records.
        EXPECT_EQ(f.requests[0].size(), 20u + 9 + size_t(n - 1) * 18 + 4);
        EXPECT_EQ(block_count(f.requests[0]), uint32_t(n - 1));
    }
    {
        ScriptedSession f;
        f.start({}, {});
        int error = 55;
        // Over the limit both history calls return -10 before sending, leave the code untouched
        // and leave the connection status at 0.
        EXPECT_EQ(zc2_write_histroy_byid(f.client, 4, 5, n, t.data(), s.data(), v.data(), &error), -10);
        EXPECT_EQ(zc2_write_histroy_byname(f.client, 4, "A.B.C", n, t.data(), s.data(), v.data(), &error), -10);
        EXPECT_EQ(error, 55);
        EXPECT_EQ(zc2_status(f.client), 0);
        f.finish();
        EXPECT_TRUE(f.requests.empty());
        EXPECT_TRUE(f.late.empty());
    }
    {  // the cache has no limit of its own
        ScriptedSession f;
        f.start({}, {{codes_reply({0})}});
        int error = -1;
        EXPECT_EQ(zc2_write_cache_one(f.client, 4, 5, n, t.data(), s.data(), v.data(), &error), 0);
        f.finish();
        ASSERT_EQ(f.requests.size(), 1u);
        EXPECT_EQ(block_count(f.requests[0]), uint32_t(n));
    }
}

TEST(WriteLimit, EmptyAndNegativeCountsSendNothing) {
    ScriptedSession f;
    f.start({}, {});
    const double t = 1, v = 1;
    const short s = 0;
    const int id = 5;
    int e = 3;
    EXPECT_EQ(zc2_write_histroy_byid(f.client, 4, id, 0, &t, &s, &v, &e), 0);
    EXPECT_EQ(zc2_write_histroy_byid(f.client, 4, id, -4, &t, &s, &v, &e), 0);
    EXPECT_EQ(zc2_write_histroy_byname(f.client, 4, "A.B", 0, &t, &s, &v, &e), 0);
    // By name, a negative count returns -1, whereas by id, and for every other call here, zero or
    // negative counts return 0 with nothing sent and the codes unchanged.
    EXPECT_EQ(zc2_write_histroy_byname(f.client, 4, "A.B", -4, &t, &s, &v, &e), -1);
    EXPECT_EQ(zc2_write_cache_one(f.client, 4, id, -1, &t, &s, &v, &e), 0);
    EXPECT_EQ(zc2_write_snap(f.client, 4, 0, &id, 1, &s, &v, &e), 0);
    EXPECT_EQ(zc2_write_archive(f.client, 4, -2, &id, &t, &s, &v, &e), 0);
    EXPECT_EQ(zc2_write_cache(f.client, 4, 0, &id, &t, &s, &v, &e), 0);
    EXPECT_EQ(zc2_update_alarm(f.client, 4, 0, &id, &t, &s, &v, &e), 0);
    EXPECT_EQ(e, 3);
    f.finish();
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.late.empty());
}

// A gateway write call and the head flags its request must carry.
struct GatewayCase {
    const char* name;
    std::function<int(ZCClient*, int*)> call;
    uint16_t flags;
};

// Behind a gateway every write carries 0x0100 and the answer is one raw
// byte; no per-point code is written.
TEST(WriteGateway, EveryWriteSendsTheBitAndReadsOneByte) {
    static const double t[] = {kTime};
    static const short s[] = {kStatus};
    static const double v[] = {kValue};
    static const int ids[] = {kId};
    // The expected flags are 0x0100 combined with the call's own bits: 0x0001 by name, 0x0004 for
    // the cache, and the caller's 0x0008.
    const std::vector<GatewayCase> cases = {
        {"histroy_byid", [](ZCClient* c, int* e) { return zc2_write_histroy_byid(c, 4, kId, 1, t, s, v, e); }, 0x0100},
        {"histroy_byname", [](ZCClient* c, int* e) { return zc2_write_histroy_byname(c, 4, "A.B.C", 1, t, s, v, e); }, 0x0101},
        {"cache_one", [](ZCClient* c, int* e) { return zc2_write_cache_one(c, 4, kId, 1, t, s, v, e); }, 0x0104},
        {"snap", [](ZCClient* c, int* e) { return zc2_write_snap(c, 4, 1, ids, kTime, s, v, e); }, 0x0100},
        {"archive", [](ZCClient* c, int* e) { return zc2_write_archive(c, 4, 1, ids, t, s, v, e); }, 0x0100},
        {"cache", [](ZCClient* c, int* e) { return zc2_write_cache(c, 4, 1, ids, t, s, v, e); }, 0x0104},
        {"archive_ no reply", [](ZCClient* c, int* e) { return zc2_write_archive_(c, 4, 1, ids, t, s, v, e, 8); }, 0x0108},
        {"update_alarm", [](ZCClient* c, int* e) { return zc2_update_alarm(c, 4, 1, ids, t, s, v, e); }, 0x0100},
    };
    for (const GatewayCase& c : cases) {
        SCOPED_TRACE(c.name);
        PeerSetup setup;
        setup.kind = PeerKind::Iso;
        ScriptedSession f;
        // The step answers with one raw byte, 0x5A, off the message framing; the calls below
        // return 0 and leave the code at 42 whatever that byte holds.
        f.start(setup, {{{0x5A}, true}});
        int error = 42;
        EXPECT_EQ(c.call(f.client, &error), 0);
        EXPECT_EQ(error, 42);
        EXPECT_EQ(zc2_status(f.client), 0);
        f.finish();
        ASSERT_EQ(f.requests.size(), 1u);
        ASSERT_GE(f.requests[0].size(), 16u);
        // Head bytes 14 and 15 hold the flags, after magic, command, kind and database.
        EXPECT_EQ(f.requests[0][14] << 8 | f.requests[0][15], c.flags);
    }
}

TEST(WriteGateway, MissingByteIsMinusOneAndBreaksTheConnection) {
    PeerSetup setup;
    setup.kind = PeerKind::Iso;
    ScriptedSession f;
    // The step sends nothing and closes the connection, so the single byte the call waits for
    // never arrives.
    f.start(setup, {{{}, false, true}});
    const double t = 1, v = 1;
    const short s = 0;
    int e = 42;
    EXPECT_EQ(zc2_write_histroy_byid(f.client, 4, 5, 1, &t, &s, &v, &e), -1);
    EXPECT_EQ(e, 42);
    // A state of -1 marks the primary connection broken after the failed read.
    EXPECT_EQ(f.client->primary->state, -1);
}

// A write whose reply breaks the exchange: the return code and the exact stderr text it must
// print.
struct FailureCase {
    const char* name;
    std::function<int(ZCClient*)> call;
    Bytes reply;
    int rc;
    std::string message;
};

std::vector<FailureCase> failure_cases() {
    static const double t[] = {1};
    static const short s[] = {0};
    static const double v[] = {1};
    static const int ids[] = {5};
    // Static, like the inputs, so the capture-less lambdas can write their codes here.
    static int e[1];
    auto byid = [](ZCClient* c) { return zc2_write_histroy_byid(c, 4, 5, 1, t, s, v, e); };
    auto cache = [](ZCClient* c) { return zc2_write_cache_one(c, 4, 5, 1, t, s, v, e); };
    auto snap = [](ZCClient* c) { return zc2_write_snap(c, 4, 1, ids, 1, s, v, e); };
    auto archive = [](ZCClient* c) { return zc2_write_archive(c, 4, 1, ids, t, s, v, e); };
    auto alarm = [](ZCClient* c) { return zc2_update_alarm(c, 4, 1, ids, t, s, v, e); };
    // Status 0xFFFFFFFF in the reply head gives -10; two codes for one block, a reply cut off
    // before its end, or an end word one off from the magic give -97.
    const Bytes error_head = Wire().reply(0, 0xFFFFFFFF).end().bytes;
    const Bytes wrong_count = codes_reply({0, 0});
    const Bytes no_end = Wire().reply(1).i32(0).bytes;
    const Bytes bad_end = Wire().reply(1).i32(0).u32(0x10203041).bytes;
    // History calls print the head text even for a code count that does not match, and nothing for
    // a reply that stops before its end; the archive call prints the cache text.
    const std::string head = "write_history: read head error\n";
    return {
        {"history error head", byid, error_head, -10, head},
        {"history wrong count", byid, wrong_count, -97, head},
        {"history short codes", byid, no_end, -97, ""},
        {"cache error head", cache, error_head, -10, head},
        {"cache short codes", cache, no_end, -97, "write_cache: read packet erorr\n"},
        {"snap wrong end", snap, bad_end, -97, "write_snap: read packet erorr\n"},
        {"archive wrong end", archive, bad_end, -97, "write_cache: read packet erorr\n"},
        {"alarm error head", alarm, error_head, -10, "write_alarm: read head error\n"},
        {"alarm short codes", alarm, no_end, -97, "write_alarm: read packet erorr\n"},
    };
}

// Every failed exchange prints its text, breaks the connection, and the
// next call finds no usable connection (-98, nothing sent).
TEST(WriteFailures, RepliesThatDoNotFitBreakTheConnection) {
    for (const FailureCase& c : failure_cases()) {
        SCOPED_TRACE(c.name);
        ScriptedSession f;
        // After the reply the server closes, so a reply cut short cannot be completed by later
        // bytes.
        f.start({}, {{c.reply, false, true}});
        int rc = 0;
        EXPECT_EQ(captured_stderr([&] { rc = c.call(f.client); }), c.message);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(f.client->primary->state, -1);
        // -98 without a request: exactly one request reaching the server proves the second call
        // sent nothing.
        EXPECT_EQ(c.call(f.client), -98);
        f.finish();
        EXPECT_EQ(f.requests.size(), 1u);
    }
}

// A server that went away: the long request cannot be sent.
TEST(WriteFailures, SendFailurePrintsTheCallsText) {
    // 100000 records is within the history limit, so the call really tries to send; the payload of
    // about 1.8 MB is large enough that the send reaches the closed peer and fails.
    const int n = 100000;
    std::vector<double> t(n), v(n);
    std::vector<short> s(n);
    struct Case {
        std::function<int(ZCClient*)> call;
        std::string message;
    };
    int e = 0;
    std::vector<int> ids(n, 5);
    std::vector<int> errors(n);
    const std::vector<Case> cases = {
        {[&](ZCClient* c) { return zc2_write_histroy_byid(c, 4, 5, n, t.data(), s.data(), v.data(), &e); },
         "write_histroy: send packet error\n"},
        {[&](ZCClient* c) { return zc2_write_cache(c, 4, n, ids.data(), t.data(), s.data(), v.data(), errors.data()); },
         "write_cache: send packet error\n"},
        {[&](ZCClient* c) { return zc2_write_snap(c, 4, n, ids.data(), 1, s.data(), v.data(), errors.data()); },
         "write_snap: send packet error\n"},
        {[&](ZCClient* c) { return zc2_update_alarm(c, 4, n, ids.data(), t.data(), s.data(), v.data(), errors.data()); },
         "write_cache: send packet error\n"},
    };
    for (const Case& c : cases) {
        // The server only logs the client in and then closes its side.
        ScriptedPeer peer({[](PeerConn& p) {
            serve_login(p);
            p.close();
        }});
        ZCClient* client = zc2_init(0x400, "127.0.0.1", peer.port(), 2, "sis", "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
        // Joining first makes sure the server side is closed before the write starts.
        peer.join();
        int rc = 0;
        // The text names the exchange, not the call: update_alarm prints the cache send text, like
        // zc2_write_cache.
        EXPECT_EQ(captured_stderr([&] { rc = c.call(client); }), c.message);
        EXPECT_EQ(rc, -97);
        EXPECT_EQ(client->primary->state, -1);
        zc2_close(client);
    }
}

}  // namespace
