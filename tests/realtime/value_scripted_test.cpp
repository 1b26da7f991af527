// Current-value reads and writes byte for byte against a scripted server:
// the request bytes of every form, the reading of every reply item, the
// per-item errors of old and new servers, the gateway answers, and the
// failure policy with its messages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_peer.h"
#include "connection/zc_client.h"
#include "zcapi4.h"

namespace {

// kMagic is the 0x10203040 word that opens every head and closes every request and reply body.
const Bytes kMagic = words({0x10203040});
const Bytes kTime4 = {0x65, 0x53, 0xF1, 0x00};  // 1700000000

// Big-endian bytes of d's IEEE-754 bits, used for 8-byte times and R8 values.
Bytes be64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    Bytes out;
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
}

Bytes be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

// A string goes as a 16-bit big-endian length followed by its bytes, with no terminator; this is
// why a 70000-byte name cannot be encoded.
Bytes str(const std::string& s) {
    Bytes out = be16(static_cast<uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// Request head of a value command.
Bytes head(uint32_t command, uint16_t database, uint16_t flag, uint32_t count) {
    // Head layout: magic, command (110 read, 120 write), a fixed 0x23000000 word, 16-bit database,
    // 16-bit form flag and 32-bit item count. The flags seen here are 0 by id, 1 by name, 0x40 for
    // one point, 0x1C0 for values only, and on a gateway an additional 0x100.
    return concat({words({0x10203040, command, 0x23000000}), be16(database), be16(flag),
                   words({count})});
}

// A normal reply head is magic, a zero status word and the item count; the fault cases replace the
// zero with 0xFFFFFFFF to make an error reply.
Bytes reply_head(uint32_t count) { return words({0x10203040, 0, count}); }

// What the scripted server does after its handshake: per exchange it takes
// one request block and sends the reply bytes as they are (a block, or a
// raw gateway byte); `close` ends the connection after the last reply.
struct Server {
    // Announced in the login; the per-item error layout and the availability of the newer write
    // forms both depend on it.
    uint32_t version = 0x50001;
    // When true, times in both requests and replies are 8-byte doubles; when false, they are
    // 4-byte integers such as kTime4.
    bool hs = true;
    // Gateway mode: the handshake is one 0x00 byte each way instead of a login, and the client is
    // started with option bit 0x1.
    bool iso = false;
    std::vector<Bytes> replies;
    bool close = false;
};

class RtScripted : public ::testing::Test {
protected:
    // The script captures s by value because it runs on the peer's thread and may outlive the
    // caller's Server.
    void start(const Server& s, int options = 0x400) {
        auto script = [this, s](PeerConn& p) {
            if (s.iso) {
                // Any handshake byte other than 0x00 ends the script at once, so a wrong gateway
                // handshake shows up as a failed exchange.
                if (p.recv(1) != Bytes{0x00}) return;
                p.send({0x00});
            } else {
                serve_login(p, s.version, s.hs);
            }
            for (const Bytes& reply : s.replies) {
                // One request block is taken per scripted reply, so requests lists exactly what
                // the client sent, in order.
                requests.push_back(p.recv_block());
                p.send(reply);
            }
            if (s.close) {
                p.close();
            } else {
                // Waiting for EOF keeps the connection open until zc2_close. Bytes the client
                // sends after the scripted exchanges land in late, which the tests expect to be
                // empty.
                p.wait_eof();
                late = p.late;
            }
        };
        peer = std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Script>{script});
        client = zc2_init(options | (s.iso ? 0x1 : 0), "127.0.0.1", peer->port(), 1, "sis",
                          "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
    }
    // Closes the client and waits for the script: requests and late are
    // complete afterwards.
    void finish() {
        // The client is closed before the join so the script's wait_eof can return; otherwise the
        // join would wait forever.
        zc2_close(client);
        client = nullptr;
        if (peer) peer->join();
    }
    void TearDown() override { finish(); }
    // Nonzero state on the primary connection is what the fault tests treat as broken.
    bool broken() const { return client->primary->state != 0; }

    std::unique_ptr<ScriptedPeer> peer;
    ZCClient* client = nullptr;
    std::vector<Bytes> requests;
    Bytes late;
};

// ---------------------------------------------------------------- reads

struct ItemErrorCase {
    const char* name;
    uint32_t version;
    Bytes error_item;
    int error;
};

TEST_F(RtScripted, ReadByIdFillsValuesAndItemErrors) {
    // From 0x30100 a missing item is tag 0x80 followed by a 32-bit code. On 0x30000 the tag byte
    // alone is the code, read as signed: 0x80 gives -128 and 0xF6 gives -10.
    const ItemErrorCase cases[] = {
        {"code after the tag", 0x30100, concat({{0x80}, words({17})}), 17},
        {"tag alone on an old server", 0x30000, {0x80}, -128},
        {"old server, tag carries -10", 0x30000, {0xF6}, -10},
    };
    for (const ItemErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Tag 0x20 selects AX, followed by an 8-byte time, status 0x0041 and the float 0x41480000,
        // which is 12.5.
        const Bytes first = concat({{0x20}, be64(1700000000.5), be16(0x0041), {0x41, 0x48, 0, 0}});
        start({c.version, true, false, {block(concat({reply_head(2), first, c.error_item, kMagic}))}});
        const int ids[2] = {5, 6};
        double times[2] = {-1, -1}, values[2] = {-1, -1};
        short status[2] = {-1, -1};
        int errors[2] = {-1, -1};
        EXPECT_EQ(zc2_get_value_byid(client, 2, ids, times, status, values, errors), 0);
        EXPECT_EQ(times[0], 1700000000.5);
        EXPECT_EQ(status[0], 0x41);
        EXPECT_EQ(values[0], 12.5);
        EXPECT_EQ(errors[0], 0);
        // An item without a value reports time 0, value 0 and status 0x8000, with the code in
        // errors.
        EXPECT_EQ(times[1], 0);
        EXPECT_EQ(values[1], 0);
        EXPECT_EQ(status[1], static_cast<short>(0x8000));
        EXPECT_EQ(errors[1], c.error);
        EXPECT_FALSE(broken());
        finish();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], block(concat({head(110, 0, 0, 2), words({5, 6}), kMagic})));
        requests.clear();
    }
}

// Every point type in both time formats, through zc2_get_value_type (which
// hands out the type in place of the error).
TEST_F(RtScripted, ReadTypesInBothTimeFormats) {
    for (bool hs : {false, true}) {
        SCOPED_TRACE(hs ? "8-byte times" : "4-byte times");
        const Bytes t = hs ? be64(1700000000.75) : kTime4;
        const double time = hs ? 1700000000.75 : 1700000000;
        // The reply carries one item per type. The type comes from the tag's low bits, so the
        // untagged 0x03 still reads as I4. I2 0xFFF9 is -7, and I4 0x00011170 is 70000.
        const Bytes items = concat({
            {0x20}, t, be16(1), {0xBF, 0xC0, 0, 0},        // AX -1.5
            {0x21}, t, {0x12, 0x35, 0x00},                 // DX status 0x1234, value 0
            {0x22}, t, be16(3), be16(0xFFF9),              // I2 -7
            {0x03}, t, be16(4), words({0x00011170}),       // I4 70000 (tag without class bits)
            {0x24}, t, be16(5), be64(2.5e-3),              // R8
            {0x27},                                        // type 7: no bytes at all
            {0xF6},                                        // no value: -10 on 0x30000
        });
        start({0x30000, hs, false, {block(concat({reply_head(7), items, kMagic}))}});
        const int ids[7] = {1, 2, 3, 4, 5, 6, 7};
        double times[7], values[7];
        short status[7];
        int types[7];
        ASSERT_EQ(zc2_get_value_type(client, 7, ids, times, status, values, types), 0);
        const double want_values[7] = {-1.5, 0, -7, 70000, 2.5e-3, 0, 0};
        // Type 7 has no bytes, so it yields zeros with type 7. The missing item gets status 0x8000
        // and reports its -10 code in types.
        const short want_status[7] = {1, 0x1234, 3, 4, 5, 0, static_cast<short>(0x8000)};
        const int want_types[7] = {0, 1, 2, 3, 4, 7, -10};
        const double want_times[7] = {time, time, time, time, time, 0, 0};
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(values[i], want_values[i]);
            EXPECT_EQ(status[i], want_status[i]);
            EXPECT_EQ(types[i], want_types[i]);
            EXPECT_EQ(times[i], want_times[i]);
        }
        finish();
    }
}

TEST_F(RtScripted, HeadCarriesTheFirstIdsDatabase) {
    start({0x50001, true, false, {block(concat({reply_head(2), {0x80}, words({1}), {0x80}, words({2}), kMagic}))}});
    // The head's database comes from the first id only. In these cases it equals the id shifted
    // right by 21: 0x00600005 gives 3, while 0x00200001 would give 1 and is ignored.
    const int ids[2] = {0x00600005, 0x00200001};
    double t[2], v[2];
    short s[2];
    int e[2];
    EXPECT_EQ(zc2_get_value_byid(client, 2, ids, t, s, v, e), 0);
    finish();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], block(concat({head(110, 3, 0, 2), words({0x00600005, 0x00200001}), kMagic})));
}

TEST_F(RtScripted, ReadByNameSendsUpperCasedNamesInGroupOrder) {
    start({0x50001, true, false,
           {block(concat({reply_head(2), {0x21}, be64(1), {0, 0, 1}, {0x80}, words({5}), kMagic}))}});
    ZCGroup* g = zc2_new_group();
    zc2_add_group_point(g, "unit1.boiler.pump");
    zc2_add_group_point(g, "X");
    double t[2], v[2];
    short s[2];
    int e[2];
    EXPECT_EQ(zc2_get_value_byname(client, g, t, s, v, e), 0);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(e[1], 5);
    zc2_free_group(g);
    finish();
    ASSERT_EQ(requests.size(), 1u);
    // No server list: lookup_name gives database -1, sent as 0xFFFF.
    EXPECT_EQ(requests[0],
              block(concat({head(110, 0xFFFF, 1, 2), str("UNIT1.BOILER.PUMP"), str("X"), kMagic})));
}

// By name the items without a value follow the same version rule as by id.
TEST_F(RtScripted, ReadByNameItemErrorsFollowTheServerVersion) {
    const ItemErrorCase cases[] = {
        {"code after the tag", 0x30100, concat({{0x80}, words({17})}), 17},
        {"signed tag alone on an old server", 0x30000, {0x80}, -128},
    };
    for (const ItemErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        start({c.version, false, false, {block(concat({reply_head(1), c.error_item, kMagic}))}});
        ZCGroup* g = zc2_new_group();
        zc2_add_group_point(g, "P");
        double t[1] = {-1}, v[1] = {-1};
        short s[1] = {-1};
        int e[1] = {-1};
        EXPECT_EQ(zc2_get_value_byname(client, g, t, s, v, e), 0);
        zc2_free_group(g);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(s[0], static_cast<short>(0x8000));
        EXPECT_EQ(e[0], c.error);
        EXPECT_FALSE(broken());
        finish();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], block(concat({head(110, 0xFFFF, 1, 1), str("P"), kMagic})));
        requests.clear();
    }
}

struct ReplyFault {
    const char* name;
    Bytes reply;
    bool close;
    int rc;
    const char* by_id_message;
    const char* by_name_message;
};

// Every fault breaks the connection; head faults print the head message,
// item and end faults the end message by name only.
TEST_F(RtScripted, ReplyFaultsBreakTheConnection) {
    // A complete R8 item: tag 0x24, time 1, status 0, value 2.
    const Bytes good = concat({{0x24}, be64(1), be16(0), be64(2)});
    // Only an error reply that is properly ended returns -10; every other fault returns -97. With
    // close set, the cut-short item fails on a closed connection. By id, faults after the head
    // print nothing, while by name they print the end message.
    const ReplyFault faults[] = {
        {"error reply", concat({words({0x10203040, 0xFFFFFFFF, 0}), kMagic}), false, -10,
         "get_value: read head error\n", "get_value: read head error\n"},
        {"error reply, no magic after it", words({0x10203040, 0xFFFFFFFF, 0, 0}), false, -97,
         "get_value: read head error\n", "get_value: read head error\n"},
        {"count 1 for 2 items", concat({reply_head(1), good, kMagic}), false, -97,
         "get_value: read head error\n", "get_value: read head error\n"},
        {"item cut short", concat({reply_head(2), good, {0x24, 0, 0}}), true, -97, "",
         "get_value: read end error\n"},
        {"wrong end marker", concat({reply_head(2), good, good, words({0x10203041})}), false, -97,
         "", "get_value: read end error\n"},
        // A server that sends bytes for a type without a layout leaves the
        // rest misread; the end marker catches it.
        {"stray bytes after type 9", concat({reply_head(2), {0x29, 1, 2, 3, 4}, good, kMagic}),
         false, -97, "", "get_value: read end error\n"},
    };
    for (const ReplyFault& f : faults) {
        for (bool by_name : {false, true}) {
            // Each fault is run by id and by name, on a fresh connection and script each time.
            SCOPED_TRACE(std::string(f.name) + (by_name ? " by name" : " by id"));
            start({0x50001, true, false, {block(f.reply)}, f.close});
            const int ids[2] = {1, 2};
            double t[2], v[2];
            short s[2];
            int e[2];
            ZCGroup* g = zc2_new_group();
            zc2_add_group_point(g, "A");
            zc2_add_group_point(g, "B");
            // The stderr text is compared exactly, newline included.
            testing::internal::CaptureStderr();
            int rc = by_name ? zc2_get_value_byname(client, g, t, s, v, e)
                             : zc2_get_value_byid(client, 2, ids, t, s, v, e);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      by_name ? f.by_name_message : f.by_id_message);
            zc2_free_group(g);
            EXPECT_EQ(rc, f.rc);
            EXPECT_TRUE(broken());
            // The next call finds the connection broken and sends nothing.
            EXPECT_EQ(zc2_get_value_byid(client, 2, ids, t, s, v, e), -98);
            finish();
            // An empty late shows the client sent nothing after the fault before closing.
            EXPECT_TRUE(late.empty());
            requests.clear();
        }
    }
}

TEST_F(RtScripted, CountZeroAndBadArgumentsSendNothing) {
    double t[1];
    short s[1];
    double v[1];
    int e[1];
    const int ids[1] = {1};
    // Count 0 returns 0 even with a null client, while count 1 with a null client returns -1: the
    // count is checked first.
    EXPECT_EQ(zc2_get_value_byid(nullptr, 0, ids, t, s, v, e), 0);  // no routing at all
    EXPECT_EQ(zc2_get_value_byid(nullptr, 1, ids, t, s, v, e), -1);
    start({0x50001, true, false, {}});
    EXPECT_EQ(zc2_get_value_byid(client, 0, ids, t, s, v, e), 0);
    // A negative count on a read counts as nothing to do and returns 0, not -1.
    EXPECT_EQ(zc2_get_value_type(client, -3, ids, t, s, v, e), 0);
    EXPECT_EQ(zc2_get_value_byid(client, 1, nullptr, t, s, v, e), -1);
    EXPECT_EQ(zc2_get_value_byid(client, 1, ids, t, s, v, nullptr), -1);
    ZCGroup* g = zc2_new_group();
    EXPECT_EQ(zc2_get_value_byname(client, g, t, s, v, e), 0);  // empty group
    EXPECT_EQ(zc2_get_value_byname(client, nullptr, t, s, v, e), -1);
    // 70000 exceeds the 16-bit length prefix, so the whole call fails with -1 before anything is
    // sent.
    zc2_add_group_point(g, std::string(70000, 'N').c_str());
    EXPECT_EQ(zc2_get_value_byname(client, g, t, s, v, e), -1);  // does not fit its length
    zc2_free_group(g);
    EXPECT_FALSE(broken());
    finish();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(late.empty());
}

// --------------------------------------------------------------- writes

Bytes codes_reply(std::initializer_list<uint32_t> codes) {
    // Write replies carry one 32-bit code per item after a normal head.
    Bytes body = reply_head(static_cast<uint32_t>(codes.size()));
    for (uint32_t c : codes) body = concat({body, words({c})});
    return block(concat({body, kMagic}));
}

TEST_F(RtScripted, WriteValueWithIntegerTimesAndDigitalValue) {
    // hs false makes times 4-byte integers. 0xFFFFFFF6 is read as signed and comes back as -10.
    start({0x50001, false, false, {codes_reply({0, 0xFFFFFFF6})}});
    const int ids[2] = {0x00400007, 9};
    const short status[2] = {0x0102, -1};
    const double values[2] = {3.0, 2.0};
    int errors[2] = {7, 7};
    // The request sends type byte 1 once, then id, time, 16-bit status and value per item. Status
    // -1 goes as 0xFFFF. The database 2 comes from 0x00400007 >> 21.
    EXPECT_EQ(zc2_write_value(client, 1, 2, ids, 1700000000.9, status, values, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], -10);
    finish();
    ASSERT_EQ(requests.size(), 1u);
    // Time truncated to 1700000000; DX 3.0 -> 0x01, 2.0 -> 0x00.
    EXPECT_EQ(requests[0], block(concat({head(120, 2, 0, 2), {0x01},
                                         words({0x00400007}), kTime4, be16(0x0102), {0x01},
                                         words({9}), kTime4, be16(0xFFFF), {0x00}, kMagic})));
}

struct EncodeCase {
    int type;
    double value;
    Bytes bytes;
};

TEST_F(RtScripted, WriteValueTmEncodesEachType) {
    // Integer types truncate toward zero before encoding. DX sends the truncated value AND 1, so
    // -1 gives 1 and 2.9 gives 0. I2 keeps the low 16 bits, so 70000 (0x11170) becomes 0x1170. I4
    // clamps 1e12 to 0x7FFFFFFF. AX is the float 1.5 (0x3FC00000).
    const EncodeCase cases[] = {
        {0, 1.5, {0x3F, 0xC0, 0, 0}},
        {1, -1.0, {0x01}},  // -1 AND 1
        {1, 2.9, {0x00}},   // truncated to 2, not rounded to 3
        {1, -0.5, {0x00}},  // truncated to 0, not floored to -1
        {2, -2.7, {0xFF, 0xFE}},
        {2, 70000.0, {0x11, 0x70}},  // the low 16 bits
        {3, 70000.9, words({0x00011170})},
        {3, 1e12, words({0x7FFFFFFF})},  // clamped, not undefined
        {4, -0.1, be64(-0.1)},
    };
    // Each write is its own exchange, so the server needs one code reply per case.
    std::vector<Bytes> replies(std::size(cases), codes_reply({0}));
    start({0x50001, true, false, replies});
    for (const EncodeCase& c : cases) {
        const int id = 4;
        const double time = 1700000000.9;
        const short status = 0;
        int error = -1;
        // The _tm form takes a time per item; with hs true, 1700000000.9 is sent unchanged as a
        // double.
        EXPECT_EQ(zc2_write_value_tm(client, c.type, 1, &id, &time, &status, &c.value, &error), 0);
        EXPECT_EQ(error, 0);
    }
    finish();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i], block(concat({head(120, 0, 0, 1), {static_cast<uint8_t>(cases[i].type)},
                                             words({4}), be64(1700000000.9), be16(0),
                                             cases[i].bytes, kMagic})));
    }
}

TEST_F(RtScripted, WriteByNameUsesTheTreesDatabaseNumber) {
    start({0x50001, true, false, {codes_reply({0, 3})}});
    const char* names[2] = {"UNIT1.A", "b.c"};
    const double times[2] = {1, 2};
    const short status[2] = {0, 1};
    const double values[2] = {5, 6};
    int errors[2] = {-1, -1};
    EXPECT_EQ(zc2_write_value_tm_byname(client, 3, 2, names, times, status, values, errors), 0);
    EXPECT_EQ(errors[1], 3);
    finish();
    ASSERT_EQ(requests.size(), 1u);
    // No tree on this connection: database 0x7FF. Names go as given.
    EXPECT_EQ(requests[0], block(concat({head(120, 0x7FF, 1, 2), {0x03}, str("UNIT1.A"), be64(1),
                                         be16(0), words({5}), str("b.c"), be64(2), be16(1),
                                         words({6}), kMagic})));
}

TEST_F(RtScripted, WriteOnePointKeepsTheLastCode) {
    // The one-point form repeats the same id with each time (as 4-byte integers here, so 10.5
    // becomes 10) and sends no status; type 2 sends each value as 16 bits.
    start({0x30200, false, false, {codes_reply({0, 7, 3})}});
    const double times[3] = {10.5, 20, 30};
    const double values[3] = {1, 2, 3};
    int error = -1;
    EXPECT_EQ(zc2_write_value_one(client, 2, 3, 0x00200010, times, values, &error), 0);
    // Three codes come back, but the single error output keeps only the last one, 3.
    EXPECT_EQ(error, 3);
    finish();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], block(concat({head(120, 1, 0x40, 3), {0x02},
                                         words({0x00200010, 10}), be16(1),
                                         words({0x00200010, 20}), be16(2),
                                         words({0x00200010, 30}), be16(3), kMagic})));
}

// Values only: one time before the type byte; the answer is one raw byte,
// not a reply, on a normal connection too.
TEST_F(RtScripted, WriteValuesOnlyReadsOneRawByte) {
    // The script's reply is the bare byte 0x5A, not a block; the call still returns 0 and leaves
    // the connection intact.
    start({0x30200, true, false, {Bytes{0x5A}}});
    const int ids[2] = {0x00200001, 0x00200002};
    const double values[2] = {1.25, -1};
    EXPECT_EQ(zc2_write_value_only(client, 4, 2, ids, 99.5, nullptr, values), 0);
    EXPECT_FALSE(broken());
    finish();
    ASSERT_EQ(requests.size(), 1u);
    // The values-only form has flag 0x1C0, carries the shared time once before the type byte, and
    // sends only id and value per item.
    EXPECT_EQ(requests[0], block(concat({head(120, 1, 0x1C0, 2), be64(99.5), {0x04},
                                         words({0x00200001}), be64(1.25),
                                         words({0x00200002}), be64(-1), kMagic})));
}

// Below 0x30200 both newer forms return -11 without sending anything or touching the error output.
TEST_F(RtScripted, NewFormsNeedVersion0x30200AndSendNothingBefore) {
    start({0x30000, true, false, {}});
    const int ids[1] = {1};
    const double values[1] = {1}, times[1] = {1};
    int error = 5;
    EXPECT_EQ(zc2_write_value_only(client, 0, 1, ids, 1, nullptr, values), -11);
    EXPECT_EQ(zc2_write_value_one(client, 0, 1, 1, times, values, &error), -11);
    EXPECT_EQ(error, 5);
    EXPECT_FALSE(broken());
    finish();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(late.empty());
}

// Behind a gateway every write form is answered by one raw byte and the
// per-item outputs stay as they were.
TEST_F(RtScripted, GatewayWritesReadOneByte) {
    // Four writes meet four one-byte answers. The second answer is 0x01, yet every call returns 0.
    start({0, true, true, {Bytes{0x00}, Bytes{0x01}, Bytes{0x00}, Bytes{0x00}}});
    ASSERT_TRUE(client->primary->is_gateway());
    // A gateway announces no version; the newer forms are tried as a newer
    // server would take them.
    client->primary->server_version = 0x30200;
    const int ids[1] = {0x00200001};
    const short status[1] = {0};
    const double values[1] = {1}, times[1] = {2};
    const char* names[1] = {"N"};
    int errors[1] = {42};
    EXPECT_EQ(zc2_write_value(client, 0, 1, ids, 2, status, values, errors), 0);
    EXPECT_EQ(zc2_write_value_tm_byname(client, 0, 1, names, times, status, values, errors), 0);
    EXPECT_EQ(zc2_write_value_one(client, 0, 1, ids[0], times, values, errors), 0);
    EXPECT_EQ(zc2_write_value_only(client, 0, 1, ids, 2, nullptr, values), 0);
    EXPECT_EQ(errors[0], 42);
    finish();
    ASSERT_EQ(requests.size(), 4u);
    const Bytes value = {0x3F, 0x80, 0, 0};
    // On a gateway each form's flag gains 0x100: 0x100 by id, 0x101 by name, 0x140 for one point
    // and 0x1C0 for values only, which already has that bit. The name form still uses database
    // 0x7FF.
    EXPECT_EQ(requests[0], block(concat({head(120, 1, 0x100, 1), {0}, words({0x00200001}),
                                         be64(2), be16(0), value, kMagic})));
    EXPECT_EQ(requests[1], block(concat({head(120, 0x7FF, 0x101, 1), {0}, str("N"), be64(2),
                                         be16(0), value, kMagic})));
    EXPECT_EQ(requests[2], block(concat({head(120, 1, 0x140, 1), {0}, words({0x00200001}),
                                         be64(2), value, kMagic})));
    EXPECT_EQ(requests[3], block(concat({head(120, 1, 0x1C0, 1), be64(2), {0},
                                         words({0x00200001}), value, kMagic})));
}

TEST_F(RtScripted, WriteFaults) {
    // The error reply makes the write return -10 and print the write head message.
    start({0x50001, true, false, {block(concat({words({0x10203040, 0xFFFFFFFF, 0}), kMagic}))}});
    const int ids[1] = {1};
    const short status[1] = {0};
    const double values[1] = {1};
    int errors[1] = {0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_write_value(client, 0, 1, ids, 0, status, values, errors), -10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "write_value: read head error\n");
    EXPECT_TRUE(broken());
    // Nothing is sent on a broken connection, not even for count 0.
    EXPECT_EQ(zc2_write_value(client, 0, 0, ids, 0, status, values, errors), -98);
    finish();
    EXPECT_TRUE(late.empty());
}

// Unlike reads, a write with count -1 returns -1. Types outside 0 to 4, a null status array, null
// names or times, an oversized name and a null client are all rejected before the connection is
// used.
TEST_F(RtScripted, WriteArgumentsAreCheckedBeforeAnythingIsSent) {
    start({0x50001, true, false, {}});
    const int ids[1] = {1};
    const short status[1] = {0};
    const double values[1] = {1};
    int errors[1] = {0};
    EXPECT_EQ(zc2_write_value(client, 5, 1, ids, 0, status, values, errors), -1);   // type
    EXPECT_EQ(zc2_write_value(client, -1, 1, ids, 0, status, values, errors), -1);
    EXPECT_EQ(zc2_write_value(client, 0, -1, ids, 0, status, values, errors), -1);  // count
    EXPECT_EQ(zc2_write_value(client, 0, 1, ids, 0, nullptr, values, errors), -1);
    EXPECT_EQ(zc2_write_value(client, 0, 0, ids, 0, status, values, errors), 0);    // nothing to do
    EXPECT_EQ(zc2_write_value_tm_byname(client, 0, 1, nullptr, nullptr, status, values, errors), -1);
    const std::string long_name(70000, 'N');
    const char* names[1] = {long_name.c_str()};
    const double times[1] = {0};
    EXPECT_EQ(zc2_write_value_tm_byname(client, 0, 1, names, times, status, values, errors), -1);
    EXPECT_EQ(zc2_write_value_only(nullptr, 0, 1, ids, 0, nullptr, values), -1);
    EXPECT_FALSE(broken());
    finish();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(late.empty());
}

}  // namespace
