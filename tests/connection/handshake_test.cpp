// Connect step and handshake: connect timeout rule, connect failure line,
// `iso` (forced and for a silent server), `wall` with both exchanges.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "connection/zc_connection.h"
#include "support/scripted_peer.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A port bound but never listening: connects to it are refused.
class RefusedPort {
public:
    // Port 0 lets the system pick a free loopback port, which getsockname then reads back. Without
    // listen, connects to it are refused, and holding the socket until the destructor keeps the
    // port from being reused.
    RefusedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RefusedPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(ConnectTimeout, Rule) {
    // Read off the table: with bit 0x20 the timeout is 50 ms whatever is passed. Otherwise a
    // positive value counts tenths of a second with a floor of 500 ms (6 gives 600, 3 gives 500),
    // zero or negative falls back to 3000 ms, and 0x7FFFFFFF stays 0x7FFFFFFF instead of
    // overflowing.
    struct {
        uint32_t options;
        int timeout;
        int ms;
    } cases[] = {{0, 3, 500},     {0, 10, 1000},  {0, 0, 3000},   {0, -4, 3000}, {0, 1, 500},
                 {0, 6, 600},     {0x20, 0, 50},  {0x20, 10, 50}, {0, 5, 500},
                 {0, 0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(zc_connect_timeout_ms(c.options, c.timeout), c.ms)
            << "options " << c.options << " timeout " << c.timeout;
    }
}

TEST(ConnectStep, TraceOptionPrintsTheExactLine) {
    RefusedPort refused;
    for (uint32_t options : {0x100u | 0x400u, 0x400u}) {
        auto c = ZCConnection::create("127.0.0.1", options, refused.port(), 1, nullptr, nullptr);
        testing::internal::CaptureStderr();
        int rc = c->open();
        std::string err = testing::internal::GetCapturedStderr();
        // A failed connect returns the errno itself, unlike failed handshakes, which return -1;
        // only option bit 0x100 prints the trace line.
        EXPECT_EQ(rc, ECONNREFUSED);
        EXPECT_EQ(c->state, -1);
        if (options & 0x100) {
            EXPECT_EQ(err, "connect: 127.0.0.1, port: " + std::to_string(refused.port()) +
                               ", error: " + std::to_string(ECONNREFUSED) + "\n");
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(ConnHandshake, ForcedIsoExchangesZeroWithoutWaitingForAGreeting) {
    Bytes got;
    ScriptedPeer peer({[&](PeerConn& p) {
        got = p.recv(1);
        p.send({0x00});
        p.wait_eof();
    }});
    // Option bit 0x1 forces iso: the client sends 0x00 at once and expects it echoed.
    auto c = ZCConnection::create("127.0.0.1", 0x1, peer.port(), 2, nullptr, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(c->open(), 0);
    EXPECT_LT(seconds_since(t0), 0.45);  // no greeting wait
    EXPECT_EQ(c->state, 0);
    // The handshake value keeps the form in its high byte (1 iso, 2 wall) and the echoed byte in
    // its low byte, as 0x100, 0x2FF and 0x201 in these tests show.
    EXPECT_EQ(c->handshake, 0x100);
    EXPECT_EQ(c->options & 3, 1u);
    EXPECT_EQ(c->buffer.protocol_mode(), 1);
    EXPECT_EQ(c->server_version, 0x30000);  // no greeting came
    // Destroying the connection closes the socket, which lets the script's wait_eof return so join
    // can finish.
    c.reset();
    peer.join();
    EXPECT_EQ(got, Bytes{0x00});
}

// When no greeting arrives in time the client drops the socket without sending anything, connects
// again and runs the iso exchange there. The result matches forced iso but takes at least the
// greeting wait.
TEST(ConnHandshake, SilentServerIsReconnectedAndTreatedAsIso) {
    Bytes first_late, second;
    ScriptedPeer peer({[&](PeerConn& p) {
                           p.wait_eof();  // says nothing; the client gives up
                           first_late = p.late;
                       },
                       [&](PeerConn& p) {
                           second = p.recv(1);
                           p.send({0x00});
                           p.wait_eof();
                       }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, nullptr, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(c->open(), 0);
    double took = seconds_since(t0);
    EXPECT_GE(took, 0.45);
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(c->handshake, 0x100);
    EXPECT_EQ(c->options & 3, 1u);
    EXPECT_EQ(c->buffer.protocol_mode(), 1);
    c.reset();
    peer.join();
    EXPECT_EQ(peer.accepted(), 2);
    EXPECT_TRUE(first_late.empty());  // nothing was sent on the silent socket
    EXPECT_EQ(second, Bytes{0x00});
}

TEST(ConnHandshake, IsoWithWrongEchoFails) {
    ScriptedPeer peer({[&](PeerConn& p) {
        p.recv(1);
        p.send({0x05});
        p.wait_eof();
    }});
    auto c = ZCConnection::create("127.0.0.1", 0x1, peer.port(), 2, nullptr, nullptr);
    // A wrong echo fails the open with -1 and leaves the connection broken.
    EXPECT_EQ(c->open(), -1);
    EXPECT_EQ(c->state, -1);
}

// The peer's 0x07 opens the wall exchange; the client answers 0xFF and the echo settles the
// session with no greeting, so the version stays 0x30000.
TEST(ConnHandshake, WallFirstExchange) {
    Bytes got;
    ScriptedPeer peer({[&](PeerConn& p) {
        p.send({0x07});
        got = p.recv(1);
        p.send(got);
        p.wait_eof();
    }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, nullptr, nullptr);
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(c->handshake, 0x2FF);
    EXPECT_EQ(c->options & 3, 2u);
    EXPECT_EQ(c->buffer.protocol_mode(), 2);
    EXPECT_EQ(c->server_version, 0x30000);
    c.reset();
    peer.join();
    EXPECT_EQ(got, Bytes{0xFF});
}

// A reply that is not the echo makes the client open a fresh socket and try again with byte 0x01,
// which gives handshake 0x201.
TEST(ConnHandshake, WallSecondExchangeOnAFreshSocket) {
    Bytes first, second;
    ScriptedPeer peer({[&](PeerConn& p) {
                           p.send({0x07});
                           first = p.recv(1);
                           p.send({0x00});  // not the echo
                           p.wait_eof();
                       },
                       [&](PeerConn& p) {
                           p.send({0x07});
                           second = p.recv(1);
                           p.send(second);
                           p.wait_eof();
                       }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, nullptr, nullptr);
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(c->handshake, 0x201);
    EXPECT_EQ(c->options & 3, 2u);
    EXPECT_EQ(c->buffer.protocol_mode(), 2);
    c.reset();
    peer.join();
    EXPECT_EQ(first, Bytes{0xFF});
    EXPECT_EQ(second, Bytes{0x01});
}

TEST(ConnHandshake, WallSecondExchangeFailureIsMinus1) {
    ScriptedPeer peer({[&](PeerConn& p) {
                           p.send({0x07});
                           p.recv(1);
                           p.send({0x00});
                           p.wait_eof();
                       },
                       [&](PeerConn& p) {
                           p.send({0x07});
                           p.recv(1);
                           p.send({0x02});
                           p.wait_eof();
                       }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, nullptr, nullptr);
    // If the second exchange also fails, open gives up with -1.
    EXPECT_EQ(c->open(), -1);
    EXPECT_EQ(c->state, -1);
}

TEST(ConnHandshake, BadFirstBlockEndsTheHandshakeWithoutLogin) {
    ScriptedPeer peer({[&](PeerConn& p) {
        p.send(block(greeting(0x50001), 1, 3));  // compression byte 3
        p.wait_eof();
    }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, nullptr, nullptr);
    testing::internal::CaptureStderr();
    // A first block framed with compression byte 3 fails open with -1 before any login, and
    // nothing is printed.
    EXPECT_EQ(c->open(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(c->state, -1);
}

// A reconnect after a `wall` session forgets bit 0x2 and finds out again.
TEST(ConnHandshake, ReconnectForgetsAnEarlierWallResult) {
    ScriptedPeer peer({[&](PeerConn& p) {
                           p.send({0x07});
                           p.send(p.recv(1));
                           p.wait_eof();
                       },
                       [&](PeerConn& p) {
                           serve_login(p, 0x50001);
                           p.wait_eof();
                       }});
    auto c = ZCConnection::create("127.0.0.1", 0x400, peer.port(), 2, "sis", "x");
    ASSERT_EQ(c->open(), 0);
    ASSERT_EQ(c->options & 3, 2u);
    // The reconnect greets like a normal 0x50001 server, so the low option bits, the handshake
    // value and the buffer's protocol mode all return to 0.
    ASSERT_EQ(c->reconnect(), 0);
    EXPECT_EQ(c->options & 3, 0u);
    EXPECT_EQ(c->handshake, 0);
    EXPECT_EQ(c->buffer.protocol_mode(), 0);
    EXPECT_EQ(c->server_version, 0x50001);
}

}  // namespace
