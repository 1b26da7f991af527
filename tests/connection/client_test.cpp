// The client handle's exports and zc2_get_system_time against a scripted
// peer: argument checks with their exact texts, host/port/version queries,
// status and reconnect, and the three forms of the time command.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "connection/zc_client.h"
#include "support/scripted_peer.h"
#include "zcapi4.h"

namespace {

const Bytes kMagic = words({0x10203040});

// No peer is started for either call, so both refusals come from the argument checks. Each stderr
// text is compared byte for byte, trailing newline included.
TEST(ConnClientInit, RefusesNullHostAndLowPortWithExactTexts) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_init(0x400, nullptr, 5000, 1, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "host invalid.\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_init(0x400, "127.0.0.1", 80, 1, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid port: 80\n");
}

TEST(ConnClientInit, FailedOpenGivesNull) {
    // The peer greets as a 0x50001 server, reads the login block and answers error 5; zc2_init
    // must turn that into a null handle and print the server's code.
    ScriptedPeer peer({[](PeerConn& p) {
        p.send(block(greeting(0x50001)));
        p.recv_block();
        p.send(block(login_reply(5)));
    }});
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_init(0x400, "127.0.0.1", peer.port(), 1, "sis", "bad", nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "login failed, error 5\n");
}

// The null results differ by export: zc2_version gives 0 and zc2_get_stream a null pointer where
// the others give -1. zc2_close just returns, which TearDown relies on once a test has closed and
// cleared its client.
TEST(ConnClientNull, EveryExportAcceptsNull) {
    char buf[16];
    int t = 0;
    zc2_close(nullptr);
    EXPECT_EQ(zc2_status(nullptr), -1);
    EXPECT_EQ(zc2_try_connect(nullptr), -1);
    EXPECT_EQ(zc2_get_host(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(zc2_get_port(nullptr), -1);
    EXPECT_EQ(zc2_version(nullptr), 0);
    EXPECT_EQ(zc2_get_stream(nullptr), nullptr);
    EXPECT_EQ(zc2_get_protocol_level(nullptr), -1);
    EXPECT_EQ(zc2_get_time_width(nullptr), -1);
    EXPECT_EQ(zc2_get_system_time(nullptr, &t), -1);
}

// A client logged in to a scripted normal server; the second script (if
// any) serves a reconnect.
class ConnClientTest : public ::testing::Test {
protected:
    // The peer is listening before zc2_init runs because init connects and logs in before it
    // returns, as the failed-login test shows.
    void start(std::vector<ScriptedPeer::Script> scripts, int options = 0x400) {
        peer = std::make_unique<ScriptedPeer>(std::move(scripts));
        client = zc2_init(options, "127.0.0.1", peer->port(), 1, "sis", "deveruzer", nullptr, 0);
    }
    // The client is closed before join: scripts that end in wait_eof only finish once the client
    // side closes, so joining first would hang.
    void TearDown() override {
        zc2_close(client);
        if (peer) peer->join();
    }

    std::unique_ptr<ScriptedPeer> peer;
    ZCClient* client = nullptr;
};

TEST_F(ConnClientTest, HostPortVersionAndFormats) {
    start({[](PeerConn& p) {
        serve_login(p, 0x40001, false);
        p.wait_eof();
    }});
    ASSERT_NE(client, nullptr);
    char nine[9];
    char ten[10];
    // Filled with 'x' so the refused call can be shown to write nothing: nine bytes hold the nine
    // characters but leave no room for the terminating zero.
    std::memset(nine, 'x', sizeof nine);
    EXPECT_EQ(zc2_get_host(client, nine, 9), -1);  // "127.0.0.1" is 9 characters
    EXPECT_EQ(std::string(nine, 9), std::string(9, 'x'));
    EXPECT_EQ(zc2_get_host(client, ten, 10), 0);
    EXPECT_STREQ(ten, "127.0.0.1");
    EXPECT_EQ(zc2_get_port(client), peer->port());
    EXPECT_EQ(zc2_version(client), 0x40001);
    EXPECT_EQ(zc2_get_protocol_level(client), 1);
    EXPECT_EQ(zc2_get_time_width(client), 4);
    EXPECT_EQ(zc2_get_stream(client), &client->primary->buffer);
    EXPECT_EQ(zc2_status(client), 0);
    EXPECT_EQ(client->options, 0x400);
    EXPECT_TRUE(client->servers.empty());
}

TEST_F(ConnClientTest, VersionWithoutGreetingIs0x30000) {
    start({[](PeerConn& p) {
              // With option bit 0x1 the client starts the one-byte exchange itself, so the peer
              // reads that byte and answers 0x00 instead of greeting; with no greeting the version
              // falls back to 0x30000.
              p.recv(1);
              p.send({0x00});
              p.wait_eof();
          }},
          0x1 | 0x2);  // 0x2 is cleared by zc2_init
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(zc2_version(client), 0x30000);
    EXPECT_EQ(client->options, 0x1);
}

TEST_F(ConnClientTest, StatusNoticesAGonePeerAndTryConnectReopens) {
    // serve_login's default greeting is 0x50001, which the first version check relies on; the
    // reconnect script greets with 0x40001 so the switch shows through zc2_version.
    start({[](PeerConn& p) { serve_login(p); },  // then closes
           [](PeerConn& p) {
               serve_login(p, 0x40001);
               p.wait_eof();
           }});
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(zc2_version(client), 0x50001);
    // Wait (bounded) until the peer's close is visible.
    for (int i = 0; i < 500 && zc2_status(client) == 0; ++i) usleep(10000);
    EXPECT_EQ(zc2_status(client), -1);
    EXPECT_EQ(client->primary->state, -1);
    int t = 0;
    // -98 is the not-ready code: the broken connection refuses the command without a new attempt
    // to connect.
    EXPECT_EQ(zc2_get_system_time(client, &t), -98);
    EXPECT_EQ(zc2_try_connect(client), 0);
    EXPECT_EQ(zc2_status(client), 0);
    EXPECT_EQ(zc2_version(client), 0x40001);
    EXPECT_EQ(zc2_try_connect(client), 0);  // ready: nothing to do
    zc2_close(client);
    client = nullptr;
    peer->join();
    // Two accepts in all: the failed time command did not reconnect, and the second
    // zc2_try_connect on a ready client opened nothing.
    EXPECT_EQ(peer->accepted(), 2);
}

// --- zc2_get_system_time ---

Bytes time_request(uint32_t kind_word, uint16_t by_name) {
    // Builds the exact request the time command must send: magic, command 110, the kind word, a
    // big-endian database 0 and the by_name flag, then a zero count and the end marker, framed as
    // one block.
    Bytes p = words({0x10203040, 110, kind_word});
    put_be16(p, 0);
    put_be16(p, by_name);
    return block(concat({p, words({0, 0x10203040})}));
}

struct TimeCase {
    const char* name;
    uint32_t version;
    Bytes reply;
    int rc;
    int time;
    uint32_t kind_word;
};

TEST(ConnSystemTime, NormalServerForms) {
    // Servers from 0x30200 on get kind 0x44000000 and reply with a head (magic, status 0, count 1)
    // before the time; the older form sends kind 0 and its reply has no leading magic. A wrong end
    // or a short reply gives -97 and t stays 0.
    const TimeCase cases[] = {
        {"0x30200 and above", 0x30200, words({0x10203040, 0, 1, 0, 1700000000, 0x10203040}), 0,
         1700000000, 0x44000000},
        {"older servers", 0x30100, words({0, 0, 1600000000, 0, 0x10203040}), 0, 1600000000, 0},
        {"wrong end marker", 0x50001, words({0x10203040, 0, 1, 0, 5, 0x10203041}), -97, 0,
         0x44000000},
        {"cut short", 0x50001, words({0x10203040, 0, 1}), -97, 0, 0x44000000},
    };
    for (const TimeCase& tc : cases) {
        Bytes request;
        ScriptedPeer peer({[&](PeerConn& p) {
            serve_login(p, tc.version);
            request = p.recv_block();
            p.send(block(tc.reply));
            p.wait_eof();
        }});
        ZCClient* c = zc2_init(0x400, "127.0.0.1", peer.port(), 1, "sis", "x", nullptr, 0);
        ASSERT_NE(c, nullptr) << tc.name;
        int t = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(zc2_get_system_time(c, &t), tc.rc) << tc.name;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t, tc.time) << tc.name;
        EXPECT_EQ(err, tc.rc == 0 ? "" : "get_system_time: read end error\n") << tc.name;
        EXPECT_EQ(c->primary->state, tc.rc == 0 ? 0 : -1) << tc.name;
        zc2_close(c);
        peer.join();
        EXPECT_EQ(request, time_request(tc.kind_word, 0)) << tc.name;
    }
}

// Bytes 30 and 31 are the marker (1 bits), the rest 0: the time is 3 plus
// the seconds the read took.
TEST(ConnSystemTime, WallGatewayFormReadsAcknowledgedBits) {
    for (bool bad : {false, true}) {
        Bytes request, acks;
        ScriptedPeer peer({[&](PeerConn& p) {
            p.send({0x07});
            p.send(p.recv(1));
            request = p.recv_block();
            // Each byte goes out only after the previous one was acknowledged; an empty ack means
            // the client stopped reading, and breaking out keeps the script from blocking.
            for (int i = 0; i < 32; ++i) {
                uint8_t b = i >= 30 ? 0xFF : 0x00;
                if (bad && i == 5) b = 0x01;
                p.send({b});
                Bytes ack = p.recv(1);
                acks.insert(acks.end(), ack.begin(), ack.end());
                if (ack.empty()) break;
            }
            p.wait_eof();
        }});
        ZCClient* c = zc2_init(0x400, "127.0.0.1", peer.port(), 1, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(c, nullptr);
        // 0x2FF is the handshake of a wall session settled in its first exchange, which selects
        // this form of the time command.
        ASSERT_EQ(c->primary->handshake, 0x2FF);
        int t = -5;
        testing::internal::CaptureStderr();
        int rc = zc2_get_system_time(c, &t);
        std::string err = testing::internal::GetCapturedStderr();
        zc2_close(c);
        peer.join();
        EXPECT_EQ(request, time_request(0x45000000, 0x100));
        if (bad) {
            EXPECT_EQ(rc, -97);
            EXPECT_EQ(err, "get_system_time: read end error\n");
            EXPECT_EQ(acks, Bytes(32, 0));  // all bytes are read before they are judged
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_GE(t, 3);
            EXPECT_LE(t, 5);
            EXPECT_EQ(acks, Bytes(32, 0));
        }
    }
}

TEST(ConnSystemTime, IsoGatewayFormAcceptsOnlyZeroBytes) {
    // Option bit 0x1 forces iso, so the peer only echoes the opening byte; its 32 zero bytes are
    // then read one at a time and give a time of 0 to 2.
    ScriptedPeer peer({[&](PeerConn& p) {
        p.send(p.recv(1));
        p.recv_block();
        for (int i = 0; i < 32; ++i) {
            p.send({0x00});
            p.recv(1);
        }
        p.wait_eof();
    }});
    ZCClient* c = zc2_init(0x401, "127.0.0.1", peer.port(), 1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(c, nullptr);
    int t = -5;
    EXPECT_EQ(zc2_get_system_time(c, &t), 0);
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 2);
    // A null output pointer is refused with -1, not with the -98 or -97 codes of the connection.
    EXPECT_EQ(zc2_get_system_time(c, nullptr), -1);
    zc2_close(c);
}

}  // namespace
