// The fault switches, applied to the system-time reply.
#include "sim_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

// Drives a started simulator through its fault switches and checks on the wire how each one alters
// or cuts the system-time reply. Faults are switched on the running server before each login and
// cleared afterwards. Each case therefore also shows that the same connection gets the normal
// reply again once the switch is off. Expected frames are built with words(), so each reply fault
// shows up as one word that differs from time_reply().
TEST(SimFaults, AlterTheReplyFrame) {
    struct Case { const char* name; zcsim::Faults faults; Bytes reply; };
    zcsim::Faults magic, count, end, error, error_end;
    magic.wrong_magic = true;
    count.wrong_count = true;
    end.wrong_end = true;
    error.error_reply = true;
    // With both switches on, the error reply keeps its shape and only its closing magic becomes
    // kMagic + 1, the same change wrong_end makes to a normal reply.
    error_end.error_reply = error_end.wrong_end = true;
    const Case cases[] = {
        {"magic", magic, words({kMagic + 1, 0, 1, 0, kClock, kMagic})},
        {"count", count, words({kMagic, 0, 2, 0, kClock, kMagic})},
        {"end", end, words({kMagic, 0, 1, 0, kClock, kMagic + 1})},
        {"error", error, error_reply()},
        {"error and end", error_end, words({kMagic, 0xFFFFFFFF, 0, kMagic + 1})},
    };
    Sim sim;
    ASSERT_TRUE(sim.started);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim.server.set_faults(k.faults);
        auto c = logged_in(sim.port());  // faults leave the login alone
        EXPECT_EQ(round_trip(*c, time_request()), k.reply);
        sim.server.set_faults({});
        EXPECT_EQ(round_trip(*c, time_request()), time_reply()) << "switched off again";
    }
}

TEST(SimFaults, BadCompressionByte) {
    zcsim::Config cfg;
    cfg.faults.bad_compression = true;
    Sim sim(cfg);
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    ASSERT_TRUE(c->send_block(time_request()));
    rawc::Block b;
    ASSERT_TRUE(c->read_block(b));
    EXPECT_EQ(b.eom, 1);
    // Only the head's compression field is altered: b.wire still equals the plain reply bytes.
    EXPECT_EQ(b.compression, 3);
    EXPECT_EQ(b.wire, time_reply());
}

TEST(SimFaults, CloseAfterNBytesOfTheReply) {
    // The reply on the wire: 4 header bytes and 24 payload bytes.
    Bytes wire = {1, 0, 0, 24};
    Bytes payload = time_reply();
    wire.insert(wire.end(), payload.begin(), payload.end());
    Sim sim;
    ASSERT_TRUE(sim.started);
    // n = 0 closes before any byte, 3 inside the 4-byte head, 4 right after it, 10 inside the
    // payload and 27 one byte short of the whole; each time the client sees exactly the first n
    // bytes before end of file.
    for (int n : {0, 3, 4, 10, 27}) {
        SCOPED_TRACE(n);
        zcsim::Faults f;
        f.close_after_bytes = n;
        sim.server.set_faults(f);
        auto c = logged_in(sim.port());
        ASSERT_TRUE(c->send_block(time_request()));
        EXPECT_EQ(c->read_to_eof(), Bytes(wire.begin(), wire.begin() + n));
    }
    zcsim::Faults f;
    // The head is 4 bytes and the payload 24, so the reply is 28 bytes and the limit is never
    // passed, even over two replies in a row.
    f.close_after_bytes = 28;  // the whole reply fits: nothing happens
    sim.server.set_faults(f);
    auto c = logged_in(sim.port());
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
}

TEST(SimFaults, StallReadsButNeverAnswers) {
    zcsim::Config cfg;
    cfg.faults.stall = true;
    Sim sim(cfg);
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    ASSERT_TRUE(c->send_block(rawc::command(110, 0x44000000, 0, 0, 0)));
    EXPECT_FALSE(c->readable_within(300));
    sim.server.set_faults({});
    // The stalled request stays unanswered; the next one gets its reply.
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
    // The counter for command 110 with kind 0x44 reaches 2 because the stalled request was read
    // and counted though never answered.
    EXPECT_EQ((sim.server.stats().requests[{110, 0x44}]), 2);
}

}  // namespace
