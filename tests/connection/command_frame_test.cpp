// The command frame: request head bytes, reply head checks, end marker, and
// the failure policy (every failed exchange leaves the connection broken).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "connection/zc_command_frame.h"
#include "connection/zc_connection.h"
#include "support/recording_stream.h"
#include "support/scripted_peer.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"
#include "zcapi4.h"

namespace {

// The database comes from the top bits of the id: 0x00600005 >> 21 is 3, which goes out as the
// big-endian pair 0x00 0x03 after the kind word, while the whole id still follows as the item.
// ZC_CMD_QUERY appears as 110 and kind 0x23 fills the high byte of its word.
TEST(ConnRequestHead, IdSelectsTheDatabaseNumber) {
    RecordingStream out;
    ZCBuffer buffer(&out, 0);
    ZCRequestHead h;
    h.command = ZC_CMD_QUERY;
    h.kind = 0x23;
    const int32_t id = 0x00600005;
    h.database = static_cast<uint16_t>(id >> 21);
    h.by_name = 0;
    h.count = 1;
    ASSERT_EQ(zc_write_request_head(buffer, h), 0);
    ASSERT_EQ(buffer.write_u32(static_cast<uint32_t>(id)), 0);
    ASSERT_EQ(zc_write_end(buffer), 0);
    ASSERT_EQ(buffer.end_message(), 0);
    Bytes payload = concat({words({0x10203040, 110, 0x23000000}), {0x00, 0x03, 0x00, 0x00},
                            words({1, 0x00600005, 0x10203040})});
    EXPECT_EQ(out.written, block(payload));
}

// A database of -1 wraps to 0xFFFF on the wire, ZC_CMD_UPDATE is 120, by_name 0x101 is written
// big-endian as 0x01 0x01, and a count of 0 still takes its word.
TEST(ConnRequestHead, NameLookupMinusOneIsFFFF) {
    RecordingStream out;
    ZCBuffer buffer(&out, 0);
    ZCRequestHead h;
    h.command = ZC_CMD_UPDATE;
    h.kind = 0x23;
    h.database = static_cast<uint16_t>(-1);
    h.by_name = 0x101;
    h.count = 0;
    ASSERT_EQ(zc_write_request_head(buffer, h), 0);
    ASSERT_EQ(buffer.end_message(), 0);
    Bytes payload = concat({words({0x10203040, 120, 0x23000000}), {0xFF, 0xFF, 0x01, 0x01},
                            words({0})});
    EXPECT_EQ(out.written, block(payload));
}

struct HeadCase {
    const char* name;
    Bytes reply;
    uint32_t expected;
    int rc;
};

// A reply head is magic, status and count. Status 1 passes; 0xFFFFFFFF marks a server error,
// reported as -10 only when a zero word and the magic follow. Any other tail, a count unlike the
// expected one, a wrong magic or a short read gives -97.
const HeadCase kHeadCases[] = {
    {"ok", words({0x10203040, 0, 3}), 3, 0},
    {"status 1 is not an error", words({0x10203040, 1, 3}), 3, 0},
    {"error reply then magic", words({0x10203040, 0xFFFFFFFF, 0, 0x10203040}), 3, -10},
    {"error reply then zero", words({0x10203040, 0xFFFFFFFF, 0, 0}), 3, -97},
    {"error reply cut short", words({0x10203040, 0xFFFFFFFF, 0}), 3, -97},
    {"count 2 for 3", words({0x10203040, 0, 2}), 3, -97},
    {"wrong magic", words({0x10203041, 0, 3}), 3, -97},
    {"short head", words({0x10203040, 0}), 3, -97},
};

TEST(ConnReplyHead, Cases) {
    for (const HeadCase& hc : kHeadCases) {
        Bytes wire = block(hc.reply);
        ZCBuffer buffer(new ZCByteStream(wire.data(), wire.size()), ZCBuffer::kOwnsStream);
        EXPECT_EQ(read_reply_head(buffer, hc.expected), hc.rc) << hc.name;
    }
}

// A count read on its own comes back as uint32_t, so 0xFFFFFFFE is not turned into a negative
// number.
TEST(ConnReplyHead, CountIsHandedBackUnsigned) {
    Bytes wire = block(words({0x10203040, 0, 0xFFFFFFFE}));
    ZCBuffer buffer(new ZCByteStream(wire.data(), wire.size()), ZCBuffer::kOwnsStream);
    uint32_t count = 0;
    ASSERT_EQ(read_reply_head_count(buffer, count), 0);
    EXPECT_EQ(count, 0xFFFFFFFEu);
}

TEST(ConnReplyEnd, OnlyTheMagicEnds) {
    // Only the exact magic ends a reply: the byte-swapped word and zero both give -97, as does an
    // empty stream.
    for (uint32_t w : {0x10203040u, 0x40302010u, 0u}) {
        Bytes wire = block(words({w}));
        ZCBuffer buffer(new ZCByteStream(wire.data(), wire.size()), ZCBuffer::kOwnsStream);
        EXPECT_EQ(read_end(buffer), w == 0x10203040u ? 0 : -97);
    }
    Bytes empty;
    ZCBuffer buffer(new ZCByteStream(empty.data(), 0), ZCBuffer::kOwnsStream);
    EXPECT_EQ(read_end(buffer), -97);
}

// --- the policy, over a logged-in connection ---

// Sends a 3-item query and reads its reply through ZCCommand.
int run_query(ZCConnection& c) {
    // The steps run in a fixed order: begin checks the connection, head and the tracked item
    // writes fill the buffer, send ships it, then the reply head, the items and the end marker are
    // read. Each text passed in is what gets printed when that step fails.
    ZCCommand cmd(&c);
    int rc = cmd.begin();
    if (rc != 0) return rc;
    ZCRequestHead h;
    h.kind = 0x23;
    h.count = 3;
    cmd.head(h);
    for (uint32_t id : {1u, 2u, 3u}) cmd.track(cmd.buffer().write_u32(id));
    rc = cmd.send();
    if (rc == 0) rc = cmd.reply_head(3, "test: read head error\n");
    for (int i = 0; rc == 0 && i < 3; ++i) {
        uint32_t v = 0;
        // fail prints the text and hands back the failure code, -97 when the items are cut short,
        // breaking the connection like the other steps.
        if (cmd.buffer().read_u32(v) != 0) rc = cmd.fail("test: read item error\n");
    }
    if (rc == 0) rc = cmd.end("test: read end error\n");
    return rc;
}

struct PolicyCase {
    const char* name;
    Bytes reply;
    int rc;
    const char* message;
};

TEST(ConnCommandPolicy, EveryFailureBreaksTheConnection) {
    const Bytes items = words({7, 8, 9});
    const PolicyCase cases[] = {
        {"ok", concat({words({0x10203040, 0, 3}), items, words({0x10203040})}), 0, ""},
        {"error reply", words({0x10203040, 0xFFFFFFFF, 0, 0x10203040}), -10,
         "test: read head error\n"},
        {"error reply, bad word", words({0x10203040, 0xFFFFFFFF, 0, 0}), -97,
         "test: read head error\n"},
        {"count 2 for 3", concat({words({0x10203040, 0, 2}), items}), -97,
         "test: read head error\n"},
        {"wrong magic", words({0x01020304, 0, 3}), -97, "test: read head error\n"},
        {"wrong end", concat({words({0x10203040, 0, 3}), items, words({0x10203041})}), -97,
         "test: read end error\n"},
        {"items cut short", concat({words({0x10203040, 0, 3}), words({7})}), -97,
         "test: read item error\n"},
    };
    for (const PolicyCase& pc : cases) {
        Bytes request;
        ScriptedPeer peer({[&](PeerConn& p) {
            serve_login(p);
            request = p.recv_block();
            p.send(block(pc.reply));
            p.close();  // a short reply ends here
        }});
        auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 1, "sis", "x");
        ASSERT_EQ(c->open(), 0) << pc.name;
        testing::internal::CaptureStderr();
        int rc = run_query(*c);
        std::string err = testing::internal::GetCapturedStderr();
        peer.join();
        EXPECT_EQ(rc, pc.rc) << pc.name;
        EXPECT_EQ(err, pc.message) << pc.name;
        // Success leaves the state at 0 and the socket open; any failure sets the state to -1 and
        // closes the socket.
        EXPECT_EQ(c->state, pc.rc == 0 ? 0 : -1) << pc.name;
        EXPECT_EQ(c->endpoint.fd < 0, pc.rc != 0) << pc.name;
        // The request is the same in every case because it is sent before any reply is read. The
        // head fields run_query leaves unset go out as command 110 and a zero database/by_name
        // word.
        EXPECT_EQ(request, block(concat({words({0x10203040, 110, 0x23000000, 0, 3}),
                                         words({1, 2, 3, 0x10203040})})))
            << pc.name;
    }
}

TEST(ConnCommandPolicy, NotReadyIsMinus98WithoutTraffic) {
    Bytes late;
    ScriptedPeer peer({[&](PeerConn& p) {
        serve_login(p);
        p.wait_eof();
        late = p.late;
    }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 1, "sis", "x");
    ASSERT_EQ(c->open(), 0);
    // mark_broken makes the next command fail at begin with -98, and the peer's late bytes show
    // nothing reached the socket.
    c->mark_broken();
    EXPECT_EQ(run_query(*c), -98);
    peer.join();
    EXPECT_TRUE(late.empty());
    // A command with no connection at all is also not ready.
    ZCCommand none(nullptr);
    EXPECT_EQ(none.begin(), -98);
}

TEST(ConnCommandPolicy, FailedSendIsMinus97AndBreaks) {
    ScriptedPeer peer({[&](PeerConn& p) { serve_login(p); }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 1, "sis", "x");
    ASSERT_EQ(c->open(), 0);
    // The peer has finished its script before the socket is cut, so nothing is left to answer the
    // query.
    peer.join();
    // The state says ready, but the socket is gone underneath.
    ::shutdown(c->endpoint.fd, SHUT_WR);
    EXPECT_EQ(run_query(*c), -97);
    EXPECT_EQ(c->state, -1);
    EXPECT_LT(c->endpoint.fd, 0);
}

}  // namespace
