// Binary commands over blocks: the frame, the error reply, the system-time
// forms, resynchronisation after malformed requests, and compression.
#include "sim/zc_sim_handlers.h"
#include "sim_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

TEST(SimCommand, UnknownCommandGetsTheErrorReplyAndTheConnectionStays) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    // The error reply is the magic, 0xFFFFFFFF, a zero word and the end magic.
    const Bytes expected = {0x10, 0x20, 0x30, 0x40, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x00, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30, 0x40};
    // The three pairs are an unknown kind on command 110, an unknown command, and the time kind on
    // command 120; none of them closes the connection.
    for (auto [cmd, kind] : {std::pair{110u, 0x7Fu}, std::pair{999u, 0x44u}, std::pair{120u, 0x44u}}) {
        EXPECT_EQ(round_trip(*c, rawc::command(cmd, kind << 24, 0, 0, 0)), expected);
    }
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
    auto st = sim.server.stats();
    // Counts are keyed by command and kind byte; time_requests counts only the time request that
    // was answered.
    EXPECT_EQ((st.requests[{110, 0x7F}]), 1);
    EXPECT_EQ((st.requests[{999, 0x44}]), 1);
    EXPECT_EQ((st.requests[{110, 0x44}]), 1);
    EXPECT_EQ(st.time_requests, 1);
}

TEST(SimCommand, SystemTimeFormsFollowTheServerVersion) {
    // The older form's reply: magic, 0, clock, 0, magic, 20 bytes in all.
    const Bytes old_reply = words({kMagic, 0, kClock, 0, kMagic});
    struct Case { uint32_t version; uint32_t kind_word; Bytes reply; };
    // The cases sit on both sides of 0x30200: from there up kind 0x44 gets the time reply, and
    // below it down to 0x30100 the zero kind word gets the older reply.
    const Case cases[] = {
        {0x50001, 0x44000000, time_reply()},
        {0x30200, 0x44000000, time_reply()},
        {0x301FF, 0x44000000, error_reply()},
        {0x30100, 0x00000000, old_reply},
        {0x301FF, 0x00000000, old_reply},
        {0x30200, 0x00000000, error_reply()},
        {0x50001, 0x45000000, error_reply()},  // gateway form on a normal connection
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.version << " kind " << k.kind_word);
        Sim sim(config_with(k.version));
        ASSERT_TRUE(sim.started);
        auto c = logged_in(sim.port());
        EXPECT_EQ(round_trip(*c, rawc::command(110, k.kind_word, 0, 0, 0)), k.reply);
        // A refused request must leave the time counter at 0.
        EXPECT_EQ(sim.server.stats().time_requests, k.reply == error_reply() ? 0 : 1);
    }
}

TEST(SimCommand, ClockFollowsRealTimeUnlessFixed) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    EXPECT_EQ(sim.server.clock(), kClock);
    // Setting the clock to 0 makes it follow the system time.
    sim.server.set_clock(0);
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    // With unsigned arithmetic, a clock behind now wraps to a huge difference, so this holds only
    // for a clock within five seconds at or after now.
    EXPECT_LE(sim.server.clock() - now, 5u);
    auto c = logged_in(sim.port());
    Bytes reply = round_trip(*c, time_request());
    ASSERT_EQ(reply.size(), 24u);
    // In the 24-byte time reply the clock is the word at offset 16.
    EXPECT_LE(rawc::get32(reply, 16) - now, 5u);
}

TEST(SimCommand, MalformedRequestsAreRefusedAndTheConnectionResynchronises) {
    // Each request breaks one rule of the frame: an item on a time request, a flipped end magic, a
    // trailing byte, a nonzero database, a flag of 0x100, and a count of 0xFFFFFFFF.
    Bytes with_item = rawc::command(110, 0x44000000, 0, 0, 1, words({7}));
    Bytes bad_end = time_request();
    bad_end.back() ^= 1;
    Bytes trailing = time_request();
    trailing.push_back(0);
    Bytes wrong_db = rawc::command(110, 0x44000000, 3, 0, 0);
    Bytes wrong_flag = rawc::command(110, 0x44000000, 0, 0x100, 0);
    Bytes huge_count = rawc::command(110, 0x7E000000, 0, 0, 0xFFFFFFFF);
    Sim sim;
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    for (const Bytes& req : {with_item, bad_end, trailing, wrong_db, wrong_flag, huge_count}) {
        EXPECT_EQ(round_trip(*c, req), error_reply());
        // A time request answered right after each refusal shows that the connection stays in
        // step.
        EXPECT_EQ(round_trip(*c, time_request()), time_reply());
    }
}

TEST(SimCommand, RequestsSpanBlocks) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    // A known request cut in three blocks.
    Bytes req = time_request();
    // Cuts at 5 and 17 bytes fall inside the head words; only the last block carries the end flag.
    ASSERT_TRUE(c->send_block(Bytes(req.begin(), req.begin() + 5), 0, 0));
    ASSERT_TRUE(c->send_block(Bytes(req.begin() + 5, req.begin() + 17), 0, 0));
    Bytes reply;
    ASSERT_TRUE(c->send_block(Bytes(req.begin() + 17, req.end()), 0, 1));
    ASSERT_TRUE(c->read_message(reply));
    EXPECT_EQ(reply, time_reply());
    // An unknown one of three blocks is skipped to its last block.
    Bytes unknown = rawc::command(110, 0x7F000000, 0, 0, 2, Bytes(70000, 0xAB));
    ASSERT_TRUE(c->send_block(Bytes(unknown.begin(), unknown.begin() + 30000), 0, 0));
    ASSERT_TRUE(c->send_block(Bytes(unknown.begin() + 30000, unknown.begin() + 60000), 0, 0));
    ASSERT_TRUE(c->send_block(Bytes(unknown.begin() + 60000, unknown.end()), 0, 1));
    ASSERT_TRUE(c->read_message(reply));
    EXPECT_EQ(reply, error_reply());
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
}

// Neither the magic of a binary command nor the map that opens a table
// request.
TEST(SimCommand, SomethingOtherThanACommandClosesTheConnection) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    // The first four bytes match neither the command magic nor the start of a table request, so
    // the server closes without replying.
    ASSERT_TRUE(c->send_block({0x91, 0xA1, 0x41, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(c->read_to_eof().size(), 0u);
}

TEST(SimCommand, RecordsTheCompressionByteOfEveryRequestBlock) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    EXPECT_TRUE(sim.server.stats().compression_bytes_seen.empty()) << "the login is not counted";
    // Requests large enough to compress, in frame and block mode.
    Bytes big = rawc::command(110, 0x7F000000, 0, 0, 1000, Bytes(4000, 0));
    EXPECT_EQ(round_trip(*c, big, 1), error_reply());
    EXPECT_EQ((sim.server.stats().compression_bytes_seen), (std::set<int>{1}));
    EXPECT_EQ(round_trip(*c, big, 2), error_reply());
    EXPECT_EQ(round_trip(*c, time_request(), 0), time_reply());
    // Each request block adds its compression byte to the set, giving {0, 1, 2} after the three
    // requests.
    EXPECT_EQ((sim.server.stats().compression_bytes_seen), (std::set<int>{0, 1, 2}));
}

// A handler added through the registry, with a large compressible reply.
void add_bulk_handler(zcsim::Server& server, uint32_t words_out) {
    // The handler refuses a request that has items; otherwise it writes a head with the count, the
    // words i % 7, and the end.
    server.handlers().add(110, 0x7E, [words_out](zcsim::Context&, const zcsim::Request& req, zcsim::Reply& r) {
        if (req.count != 0) return zcsim::Outcome::Refuse;
        r.head(words_out);
        for (uint32_t i = 0; i < words_out; ++i) r.u32(i % 7);
        r.end();
        return zcsim::Outcome::Reply;
    });
}

Bytes bulk_reply(uint32_t n) {
    // Mirrors the handler's reply: magic, 0, n, the n words, magic; 12 + 4n + 4 bytes, e.g. 8016
    // for 2000 words.
    Bytes b = words({kMagic, 0, n});
    for (uint32_t i = 0; i < n; ++i) rawc::put32(b, i % 7);
    rawc::put32(b, kMagic);
    return b;
}

TEST(SimCommand, RepliesAreCompressedInFrameAndBlockMode) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        zcsim::Config cfg;
        cfg.reply_compression = mode;
        zcsim::Server server(cfg);
        add_bulk_handler(server, 2000);
        ASSERT_EQ(server.start(), 0);
        rawc::Client c(server.port());
        rawc::Block g, r;
        ASSERT_TRUE(c.read_block(g));
        EXPECT_EQ(g.compression, 0) << "greeting goes uncompressed";
        ASSERT_TRUE(c.send_block(rawc::login_record(g.payload, "sis", "deveruzer")));
        ASSERT_TRUE(c.read_block(r));
        EXPECT_EQ(r.compression, 0) << "login reply goes uncompressed";
        ASSERT_TRUE(c.send_block(rawc::command(110, 0x7E000000, 0, 0, 0)));
        ASSERT_TRUE(c.read_block(r));
        // The reply block carries the configured mode, and for modes 1 and 2 its wire must be
        // shorter than the payload it decodes to.
        EXPECT_EQ(r.compression, mode);
        EXPECT_EQ(r.eom, 1);
        EXPECT_EQ(r.payload, bulk_reply(2000));
        if (mode != 0) {
            EXPECT_LT(r.wire.size(), r.payload.size());
        }
    }
}

TEST(SimCommand, LongRepliesLeaveInBlocksOfAtMost65244Bytes) {
    zcsim::Server server(zcsim::Config{});
    // 20000 words give 12 + 80000 + 4 = 80016 bytes.
    add_bulk_handler(server, 20000);  // 80016 bytes
    ASSERT_EQ(server.start(), 0);
    auto c = logged_in(server.port());
    ASSERT_TRUE(c->send_block(rawc::command(110, 0x7E000000, 0, 0, 0)));
    rawc::Block b1, b2;
    ASSERT_TRUE(c->read_block(b1));
    ASSERT_TRUE(c->read_block(b2));
    EXPECT_EQ(b1.eom, 0);
    // A full first block of 65244 bytes leaves 14772 bytes for the second block, which carries the
    // end flag.
    EXPECT_EQ(b1.payload.size(), 65244u);
    EXPECT_EQ(b2.eom, 1);
    Bytes all = b1.payload;
    all.insert(all.end(), b2.payload.begin(), b2.payload.end());
    EXPECT_EQ(all, bulk_reply(20000));
}

}  // namespace
