// The SHA-1 login: record layout, challenge answer, greeting fields,
// protocol level and the login phases' failures, byte for byte.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "connection/zc_connection.h"
#include "connection/zc_login.h"
#include "support/scripted_peer.h"

namespace {

// SHA-1 through the incremental EVP interface, so the expected answer does
// not come from the code under test.
Bytes sha1_of(std::initializer_list<Bytes> parts) {
    // Feeds each part to one digest in order, so sha1_of({challenge, b}) is the SHA-1 of challenge
    // followed by b; out is sized 20 because a SHA-1 digest is 20 bytes.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    for (const Bytes& p : parts) EVP_DigestUpdate(ctx, p.data(), p.size());
    Bytes out(20);
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out.data(), &n);
    EVP_MD_CTX_free(ctx);
    return out;
}

// Builds the expected 100-byte record without the library. All bytes start at zero. At most 16
// user bytes go to offsets 44..59 with no terminator, and byte 60 stays zero. A non-empty password
// puts 20 in byte 61 and SHA1(challenge + SHA1(SHA1(pw))) XOR SHA1(pw) in bytes 62..81. An empty
// password leaves 61..81 at zero. For example, user "sis" fills 44..46, and 47..60 stay zero.
Bytes expected_record(const std::string& user, const std::string& password, const Bytes& challenge) {
    Bytes r(100, 0);
    std::memcpy(r.data() + 44, user.data(), std::min<size_t>(user.size(), 16));
    if (!password.empty()) {
        Bytes a = sha1_of({Bytes(password.begin(), password.end())});
        Bytes b = sha1_of({a});
        Bytes c = sha1_of({challenge, b});
        r[61] = 20;
        for (int i = 0; i < 20; ++i) r[62 + i] = c[i] ^ a[i];
    }
    return r;
}

// One parameterised case; name becomes the gtest suffix through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct RecordCase {
    const char* name;
    const char* user;
    const char* password;
};

class ConnLoginRecordTest : public ::testing::TestWithParam<RecordCase> {};

// Compares all 100 bytes, so a stray write anywhere in the record also fails.
TEST_P(ConnLoginRecordTest, MatchesIndependentLayout) {
    const RecordCase& rc = GetParam();
    Bytes challenge = challenge_of(9);
    uint8_t record[100];
    ASSERT_TRUE(zc_build_login_record(rc.user, rc.password, challenge.data(), record));
    EXPECT_EQ(Bytes(record, record + 100), expected_record(rc.user, rc.password, challenge));
}

// The cases cover a 20-byte user cut to 16, a user of exactly 16 bytes with no room for a
// terminator, an empty password whose answer field stays zero, and an empty user.
INSTANTIATE_TEST_SUITE_P(Conn, ConnLoginRecordTest,
                         ::testing::Values(RecordCase{"Default", "sis", "deveruzer"},
                                           RecordCase{"User20", "abcdefghijklmnopqrst", "pw"},
                                           RecordCase{"User16", "exactly16chars!!", "x"},
                                           RecordCase{"EmptyPassword", "guest", ""},
                                           RecordCase{"EmptyUser", "", "p"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The record is prefilled with 0x55, so the zero checks only pass if the builder writes bytes
// 60..81 itself.
TEST(ConnLoginRecord, EmptyPasswordSendsLengthZeroAndZeroAnswer) {
    Bytes challenge = challenge_of(3);
    uint8_t record[100];
    std::memset(record, 0x55, sizeof record);
    ASSERT_TRUE(zc_build_login_record("guest", "", challenge.data(), record));
    EXPECT_EQ(record[60], 0);
    EXPECT_EQ(record[61], 0);
    EXPECT_EQ(Bytes(record + 62, record + 82), Bytes(20, 0));
}

TEST(ConnLoginRecord, LongUserIsCutTo16BytesWithoutTerminator) {
    Bytes challenge = challenge_of(3);
    uint8_t record[100];
    ASSERT_TRUE(zc_build_login_record("abcdefghijklmnopqrst", "pw", challenge.data(), record));
    // Reads exactly 16 bytes, because the truncated name carries no terminator of its own.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 44), 16), "abcdefghijklmnop");
    EXPECT_EQ(record[60], 0);  // the length field follows at once
    EXPECT_EQ(record[61], 20);
}

// With no challenge argument, the greeting's 20 challenge bytes are expected to equal
// challenge_of(1).
TEST(ConnGreeting, FieldsAndHsSearchedAsText) {
    Bytes g = greeting(0x40001, true, true);
    ZCGreeting p = zc_parse_greeting(g.data());
    EXPECT_TRUE(p.hs);
    EXPECT_TRUE(p.banner_matched);
    EXPECT_EQ(p.version, 0x40001u);
    EXPECT_EQ(Bytes(p.challenge, p.challenge + 20), challenge_of(1));

    // "hs" behind the first zero byte does not count.
    Bytes late = greeting(0x40001, true, false);
    // Plants "hs" at 50..51 in a greeting built without it; the parser's search stops at the first
    // zero byte, so these bytes are not found.
    late[50] = 'h';
    late[51] = 's';
    EXPECT_FALSE(zc_parse_greeting(late.data()).hs);
    EXPECT_FALSE(zc_parse_greeting(greeting(0x40001, false, false).data()).banner_matched);
}

// Level 0 holds up to 0x40000, level 1 from 0x40001 through 0x50000, and level 2 from 0x50001 up.
// Without a matching banner the level is 0 at any version. Each boundary is tested on both sides.
TEST(ConnProtocolLevel, Thresholds) {
    struct {
        bool banner;
        uint32_t version;
        int level;
    } cases[] = {{true, 0x30200, 0},  {true, 0x40000, 0},  {true, 0x40001, 1},
                 {true, 0x50000, 1},  {true, 0x50001, 2},  {true, 0xFFFFFFFF, 2},
                 {false, 0x40001, 0}, {false, 0x50001, 0}};
    for (const auto& c : cases) {
        // All cases share one test, so the version (in hex) and the banner flag show which one
        // failed.
        EXPECT_EQ(zc_protocol_level(c.banner, c.version), c.level)
            << std::hex << c.version << " banner " << c.banner;
    }
}

// --- over a scripted server ---

struct GreetingCase {
    const char* name;
    uint32_t version;
    bool banner;
    bool hs;
    int level;
};

class ConnGreetingOverWire : public ::testing::TestWithParam<GreetingCase> {};

TEST_P(ConnGreetingOverWire, SetsVersionLevelAndTimeWidth) {
    const GreetingCase gc = GetParam();
    Bytes login;
    // The peer sends a greeting with challenge 7, keeps the client's login block, answers code 0
    // and waits for the client to close, so join() does not end early.
    ScriptedPeer peer({[&](PeerConn& p) {
        p.send(block(greeting(gc.version, gc.banner, gc.hs, 7)));
        login = p.recv_block();
        p.send(block(login_reply(0)));
        p.wait_eof();
    }});
    // Option 0x40 starts with 4-byte times; the greeting decides anyway.
    auto c = ZCConnection::create("127.0.0.1", 0x40 | 0x400, peer.port(), 2, "sis", "deveruzer");
    // ASSERT here, since later lines dereference c.
    ASSERT_TRUE(c);
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(c->state, 0);
    EXPECT_EQ(c->server_version, static_cast<int32_t>(gc.version));
    EXPECT_EQ(c->protocol_level, gc.level);
    // The time width follows hs from the greeting, even though option 0x40 was passed at creation.
    EXPECT_EQ(c->time_as_double, gc.hs);
    EXPECT_EQ(c->banner_matched, gc.banner);
    // A direct server leaves handshake and buffer protocol mode at 0, unlike the gateway values in
    // the simulator tests.
    EXPECT_EQ(c->handshake, 0);
    EXPECT_EQ(c->buffer.protocol_mode(), 0);
    // Closing the client lets the peer's wait_eof return. login is written on the peer thread, so
    // it is read only after join().
    c.reset();
    peer.join();
    // The login message: one block, end flag set, uncompressed, 100 bytes.
    Bytes expected = block(expected_record("sis", "deveruzer", challenge_of(7)));
    EXPECT_EQ(login, expected);
}

// Covers levels 1 and 2, a missing banner (level 0 despite 0x50001) and an old version (level 0
// despite the banner).
INSTANTIATE_TEST_SUITE_P(Conn, ConnGreetingOverWire,
                         ::testing::Values(GreetingCase{"Level1", 0x40001, true, true, 1},
                                           GreetingCase{"Level2NoHs", 0x50001, true, false, 2},
                                           GreetingCase{"NoBanner", 0x50001, false, true, 0},
                                           GreetingCase{"Old", 0x30200, true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// No connection is opened, so the width comes from the options alone. Only 0x40 by itself gives
// 4-byte times; 0x80 keeps doubles with or without 0x40. Null user and password fall back to "sis"
// and "". Before open, state is -1 and server_version is 0x30000.
TEST(ConnTimeWidthAtCreation, Options) {
    struct {
        uint32_t options;
        bool as_double;
    } cases[] = {{0, true}, {0x40, false}, {0x80, true}, {0xC0, true}};
    for (const auto& c : cases) {
        auto conn = ZCConnection::create("h", c.options, 5000, 1, nullptr, nullptr);
        ASSERT_TRUE(conn);
        EXPECT_EQ(conn->time_as_double, c.as_double) << c.options;
        EXPECT_EQ(conn->user, "sis");
        EXPECT_EQ(conn->password, "");
        EXPECT_EQ(conn->state, -1);
        EXPECT_EQ(conn->server_version, 0x30000);
    }
}

// A nonzero login reply code is returned unchanged (7 here) and printed once to stderr. The
// connection stays closed (state -1).
TEST(ConnLoginOverWire, RefusedLoginReturnsServerCodeAndPrints) {
    ScriptedPeer peer({[&](PeerConn& p) {
        p.send(block(greeting(0x50001)));
        p.recv_block();
        p.send(block(login_reply(7)));
        p.wait_eof();
    }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, "sis", "wrong");
    testing::internal::CaptureStderr();
    int rc = c->open();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(err, "login failed, error 7\n");
    EXPECT_EQ(c->state, -1);
}

struct PhaseCase {
    const char* name;
    std::function<void(PeerConn&)> script;
    std::string message;
};

// Each phase failure collapses to -97. The stderr line names the phase and the underlying code,
// and for phase 3 also the received size.
TEST(ConnLoginOverWire, PhaseFailuresGiveMinus97AndTheirLines) {
    const PhaseCase cases[] = {
        {"greeting of 99 bytes",
         [](PeerConn& p) {
             // A greeting one byte short of 100 fails phase 1 with error 0.
             Bytes g = greeting(0x50001);
             g.pop_back();
             p.send(block(g));
             p.wait_eof();
         },
         "login to 127.0.0.1 phase 1 error 0\nlogin failed, error -97\n"},
        // A lone byte 0x01 reads like a block header: the login then reads
        // the greeting itself and finds the peer gone.
        {"single byte 0x01, then closed",
         [](PeerConn& p) { p.send({0x01}); },
         "login to 127.0.0.1 phase 1 error -1\nlogin failed, error -97\n"},
        {"login reply of 15 bytes",
         [](PeerConn& p) {
             p.send(block(greeting(0x50001)));
             p.recv_block();
             // Cutting one byte gives 15, so the login reply is expected to be 16 bytes.
             Bytes r = login_reply(0);
             r.pop_back();
             p.send(block(r));
             p.wait_eof();
         },
         "login to 127.0.0.1 phase 3 error=0, size=15\nlogin failed, error -97\n"},
        {"closed before the login reply",
         [](PeerConn& p) {
             // The peer returns right after reading the login, so the reply read sees error -1 and
             // size 0.
             p.send(block(greeting(0x50001)));
             p.recv_block();
         },
         "login to 127.0.0.1 phase 3 error=-1, size=0\nlogin failed, error -97\n"},
    };
    // A new peer for each case, because each script serves a single connection.
    for (const PhaseCase& pc : cases) {
        ScriptedPeer peer({pc.script});
        auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, "sis", "deveruzer");
        testing::internal::CaptureStderr();
        int rc = c->open();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, -97) << pc.name;
        EXPECT_EQ(err, pc.message) << pc.name;
        EXPECT_EQ(c->state, -1) << pc.name;
    }
}

}  // namespace
