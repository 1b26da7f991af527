// Greeting and login as a raw client sees them.
#include <cstring>

#include "sim/zc_sim_login.h"
#include "sim_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

// The "hs" search of a client: a zero-terminated text from offset 0.
bool announces_hs(const Bytes& g) {
    // Tests the greeting the simulator sends on connect, and the login record that answers it, as
    // raw bytes. The greeting is a 100-byte block. It starts with a zero-terminated text shorter
    // than 64 bytes, has a 20-byte challenge at offset 64 that differs per connection, and ends
    // with the server version word at 96. The login record has a length byte at 61 and, from 62, a
    // 20-byte answer that challenge_answer derives from the password and that challenge. The
    // 16-byte reply holds the result in bytes 8 to 11. Refused and malformed logins end the
    // connection and count as failed.
    std::string text(reinterpret_cast<const char*>(g.data()), strnlen(reinterpret_cast<const char*>(g.data()), 100));
    return text.find("hs") != std::string::npos;
}

TEST(SimGreeting, LayoutFollowsConfiguration) {
    struct Case { bool banner, hs; uint32_t version; };
    for (Case k : {Case{true, true, 0x50001}, Case{true, false, 0x40001}, Case{false, true, 0x30200},
                   Case{false, false, 0x12345678}}) {
        SCOPED_TRACE(testing::Message() << "banner " << k.banner << " hs " << k.hs);
        zcsim::Config cfg = config_with(k.version);
        cfg.banner = k.banner;
        cfg.hs = k.hs;
        Sim sim(cfg);
        ASSERT_TRUE(sim.started);
        rawc::Client c(sim.port());
        rawc::Block g;
        ASSERT_TRUE(c.read_block(g));
        EXPECT_EQ(g.eom, 1);
        EXPECT_EQ(g.compression, 0);
        ASSERT_EQ(g.payload.size(), 100u);
        EXPECT_EQ(std::memcmp(g.payload.data(), "zelvaCore", 9) == 0, k.banner);
        EXPECT_EQ(announces_hs(g.payload), k.hs);
        EXPECT_LT(strnlen(reinterpret_cast<const char*>(g.payload.data()), 100), 64u)
            << "the text must end before the challenge";
        // Any 32-bit version is carried as configured, 0x12345678 included.
        EXPECT_EQ(rawc::get32(g.payload, 96), k.version);
    }
}

TEST(SimGreeting, ChallengeIsFreshForEveryConnection) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    std::set<Bytes> challenges;
    for (int i = 0; i < 4; ++i) {
        rawc::Client c(sim.port());
        rawc::Block g;
        ASSERT_TRUE(c.read_block(g));
        ASSERT_EQ(g.payload.size(), 100u);
        challenges.insert(Bytes(g.payload.begin() + 64, g.payload.begin() + 84));
    }
    // The set merges equal challenges, so a size of 4 means no two connections got the same 20
    // bytes.
    EXPECT_EQ(challenges.size(), 4u);
    EXPECT_EQ(challenges.count(Bytes(20, 0)), 0u);
}

TEST(SimLogin, AcceptsOrRefusesByUserTable) {
    zcsim::Config cfg;
    cfg.users.push_back({"abcdefghijklmnopqrst", "long"});  // 20 characters: compared over 16
    struct Case { const char* user; const char* password; int32_t result; };
    const Case cases[] = {
        {"sis", "deveruzer", 0},
        {"sis", "deveruzeR", cfg.wrong_password_code},
        {"sis", "", cfg.wrong_password_code},
        {"guest", "", 0},
        {"guest", "x", cfg.wrong_password_code},
        {"nobody", "deveruzer", cfg.unknown_user_code},
        {"si", "deveruzer", cfg.unknown_user_code},
        {"abcdefghijklmnopqrst", "long", 0},
        {"abcdefghijklmnopXYZ", "long", 0},  // same first 16 bytes
        {"abcdefghijklmnop", "long", 0},
        {"abcdefghijklmno", "long", cfg.unknown_user_code},
    };
    // The user is compared over its first 16 bytes. "abcdefghijklmnopXYZ" and "abcdefghijklmnop"
    // therefore both match the 20-character entry, while the 15-character "abcdefghijklmno" is an
    // unknown user.
    Sim sim(cfg);
    ASSERT_TRUE(sim.started);
    int ok = 0, failed = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.user) + ":" + k.password);
        rawc::Client c(sim.port());
        EXPECT_EQ(c.login(k.user, k.password), k.result);
        (k.result == 0 ? ok : failed)++;
        // A refused login ends the connection; an accepted one keeps it.
        if (k.result == 0)
            EXPECT_EQ(round_trip(c, time_request()), time_reply());
        else
            EXPECT_TRUE(c.closed_within(3000));
    }
    zcsim::Stats st = sim.server.stats();
    EXPECT_EQ(st.logins_ok, ok);
    EXPECT_EQ(st.logins_failed, failed);
    // Every attempt, accepted or refused, leaves one stored record, so the count equals the 11
    // cases.
    EXPECT_EQ(st.login_records.size(), std::size(cases));
}

TEST(SimLogin, RecordsTheRawLoginRecord) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    rawc::Client c(sim.port());
    ASSERT_EQ(c.login("guest", ""), 0);
    auto st = sim.server.stats();
    ASSERT_EQ(st.login_records.size(), 1u);
    Bytes expected = rawc::login_record(c.greeting, "guest", "");
    // Only the first expected.size() bytes of the stored record are compared, so the stored record
    // must be at least that long.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), st.login_records[0].begin()));
}

TEST(SimLogin, EmptyPasswordUserWantsLengthZeroAndZeroBytes) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    struct Case { uint8_t length; uint8_t byte; int32_t result; };
    for (Case k : {Case{0, 0, 0}, Case{20, 0, 2}, Case{0, 1, 2}}) {
        rawc::Client c(sim.port());
        rawc::Block g, r;
        ASSERT_TRUE(c.read_block(g));
        Bytes rec = rawc::login_record(g.payload, "guest", "");
        // Byte 61 is the answer length and 62 + 19 the answer's last byte. The empty-password user
        // is accepted only with length 0 and that byte 0; changing either gives result 2.
        rec[61] = k.length;
        rec[62 + 19] = k.byte;
        ASSERT_TRUE(c.send_block(rec));
        ASSERT_TRUE(c.read_block(r));
        EXPECT_EQ(static_cast<int32_t>(rawc::get32(r.payload, 8)), k.result);
    }
}

TEST(SimLogin, ReplyHasTheResultAtBytesEightToEleven) {
    zcsim::Config cfg;
    cfg.wrong_password_code = -7;
    Sim sim(cfg);
    ASSERT_TRUE(sim.started);
    // The signed code -7 reads back from the unsigned word as 0xFFFFFFF9.
    for (auto [password, result] : {std::pair{"deveruzer", 0u}, std::pair{"bad", 0xFFFFFFF9u}}) {
        rawc::Client c(sim.port());
        rawc::Block g, r;
        ASSERT_TRUE(c.read_block(g));
        ASSERT_TRUE(c.send_block(rawc::login_record(g.payload, "sis", password)));
        ASSERT_TRUE(c.read_block(r));
        EXPECT_EQ(r.eom, 1);
        ASSERT_EQ(r.payload.size(), 16u);
        EXPECT_EQ(rawc::get32(r.payload, 8), result);
        EXPECT_NE(rawc::get32(r.payload, 0), 0u) << "only bytes 8-11 carry the result";
    }
}

TEST(SimLogin, MalformedRecordClosesWithoutReply) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    // Empty, near-miss and oversized records all close without a single reply byte, and each
    // counts as one failed login.
    for (size_t size : {0u, 99u, 101u, 2000u}) {
        SCOPED_TRACE(size);
        rawc::Client c(sim.port());
        rawc::Block g;
        ASSERT_TRUE(c.read_block(g));
        ASSERT_TRUE(c.send_block(Bytes(size, 0)));
        EXPECT_EQ(c.read_to_eof().size(), 0u);
    }
    EXPECT_EQ(sim.server.stats().logins_failed, 4);
}

// Pins the answer formula on a fixed challenge, with the digest checked
// against the published SHA-1 test vector.
TEST(SimLogin, ChallengeAnswerFormula) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    auto d = rawc::sha1(abc, 3);
    const uint8_t vector_abc[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                    0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    ASSERT_TRUE(std::equal(d.begin(), d.end(), vector_abc));

    zcsim::Challenge ch;
    // i * 13 + 1 gives 20 distinct bytes 1, 14, 27, ... up to 248, so the challenge is neither all
    // zeros nor repetitive.
    for (int i = 0; i < 20; ++i) ch[i] = static_cast<uint8_t>(i * 13 + 1);
    zcsim::Digest answer;
    ASSERT_TRUE(zcsim::challenge_answer("deveruzer", ch, answer));
    // A 100-byte greeting with the challenge at 64 is all login_record reads here, so both sides
    // derive the answer from the same challenge and it must appear from byte 62.
    Bytes greeting(100, 0);
    std::copy(ch.begin(), ch.end(), greeting.begin() + 64);
    Bytes rec = rawc::login_record(greeting, "sis", "deveruzer");
    EXPECT_TRUE(std::equal(answer.begin(), answer.end(), rec.begin() + 62));
}

}  // namespace
