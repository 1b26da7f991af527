// ZCSocket I/O on a connected loopback pair: receive, peek, send, waits,
// close detection and the timeouts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "transport/zc_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs against a blocking socket (timeout 0) and a waiting one (timeout 5).
class SocketIoTest : public LoopbackTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { open(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Timeouts, SocketIoTest, ::testing::Values(0, 5));

// --- receive ------------------------------------------------------------------

TEST_P(SocketIoTest, ReceiveReturnsWhatArrivedUpToLength) {
    peer_send(peer.get(), "abc");
    char buf[16] = {};
    int length = sizeof buf;
    ASSERT_EQ(0, sock.receive(buf, length));
    EXPECT_EQ(3, length);
    EXPECT_EQ(std::string("abc"), std::string(buf, 3));

    peer_send(peer.get(), "defgh");
    length = 2;
    ASSERT_EQ(0, sock.receive(buf, length));
    EXPECT_EQ(2, length);
    EXPECT_EQ(std::string("de"), std::string(buf, 2));
}

TEST_P(SocketIoTest, ReceiveOfNothingReturnsAtOnce) {
    char buf[1];
    for (int asked : {0, -5}) {
        int length = asked;
        EXPECT_EQ(0, sock.receive(buf, length));
        EXPECT_EQ(0, length);
    }
}

// --- the peer goes away ---------------------------------------------------------

TEST_P(SocketIoTest, PeerCloseGivesMinusThreeFromReceiveAndPeek) {
    close_peer();
    uint8_t byte = 0;
    EXPECT_EQ(-3, sock.peek_once(byte));
    char buf[8];
    int length = sizeof buf;
    EXPECT_EQ(-3, sock.receive(buf, length));
    EXPECT_EQ(0, length);
}

TEST_P(SocketIoTest, DataBeforeTheCloseIsStillDelivered) {
    peer_send(peer.get(), "xy");
    close_peer();
    char buf[8];
    int length = sizeof buf;
    ASSERT_EQ(0, sock.receive(buf, length));
    EXPECT_EQ(2, length);
    length = sizeof buf;
    EXPECT_EQ(-3, sock.receive(buf, length));
}

TEST_P(SocketIoTest, ResetPeerGivesAnErrorNotData) {
    peer_reset(peer);
    char buf[8];
    int length = sizeof buf;
    int rc = sock.receive(buf, length);
    EXPECT_TRUE(rc == -1 || rc == -3) << rc;
    EXPECT_EQ(0, length);
}

// A closed peer must never raise SIGPIPE: with its default action it would
// end the whole process (and this test program).
TEST_P(SocketIoTest, SendToAClosedPeerFailsWithoutSigpipe) {
    struct sigaction dfl{}, old{};
    dfl.sa_handler = SIG_DFL;
    ASSERT_EQ(0, sigaction(SIGPIPE, &dfl, &old));
    close_peer();
    std::vector<char> chunk(4096, 'z');
    int rc = 0;
    auto start = Clock::now();
    while (rc == 0 && seconds_since(start) < 5) rc = sock.send_all(chunk.data(), chunk.size());
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_TRUE(rc == -1 || rc == -3) << rc;
}

// --- big transfers: partial sends and receives, waits in between ----------------

TEST_P(SocketIoTest, SendAllDeliversEveryByteInOrder) {
    std::vector<char> data(4 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    std::vector<char> got;
    std::thread reader([&] {
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(peer.get(), buf, sizeof buf, 0)) > 0) got.insert(got.end(), buf, buf + n);
    });
    EXPECT_EQ(0, sock.send_all(data.data(), data.size()));
    ::shutdown(sock.fd, SHUT_WR);
    reader.join();
    EXPECT_TRUE(got == data);
}

TEST_P(SocketIoTest, SendAllOfNothingSucceeds) { EXPECT_EQ(0, sock.send_all("", 0)); }

// --- waiting and probing never consume data -------------------------------------

TEST_P(SocketIoTest, WaitReadableReportsDataWithoutConsumingIt) {
    EXPECT_EQ(0, sock.wait_readable(50));
    peer_send(peer.get(), "q");
    EXPECT_EQ(1, sock.wait_readable(5000));
    EXPECT_EQ(1, sock.wait_readable(0));
    uint8_t byte = 0;
    ASSERT_EQ(0, sock.peek_once(byte));
    EXPECT_EQ('q', byte);
}

// Only data counts as readable: an ended stream has none to offer.
TEST_P(SocketIoTest, WaitReadableIsZeroAfterThePeerClosed) {
    close_peer();
    EXPECT_EQ(0, sock.wait_readable(200));
}

TEST_P(SocketIoTest, ProbeClosedOnAHealthyConnectionKeepsItsData) {
    EXPECT_FALSE(sock.probe_closed());
    peer_send(peer.get(), "keep");
    ASSERT_EQ(1, sock.wait_readable(5000));
    EXPECT_FALSE(sock.probe_closed());
    char buf[8];
    int length = sizeof buf;
    ASSERT_EQ(0, sock.receive(buf, length));
    EXPECT_EQ(std::string("keep"), std::string(buf, length));
}

TEST_P(SocketIoTest, ProbeClosedSeesCloseAndReset) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        open(GetParam());
        if (reset) peer_reset(peer); else close_peer();
        auto start = Clock::now();  // the FIN or RST may take a moment to land
        while (!sock.probe_closed() && seconds_since(start) < 5) sock.wait_readable(10);
        EXPECT_TRUE(sock.probe_closed());
    }
}

// --- without a socket -----------------------------------------------------------

TEST(SocketWithoutConnection, EveryOperationFailsQuietly) {
    ZCSocket s;
    char buf[4];
    int length = sizeof buf;
    uint8_t byte;
    size_t got;
    EXPECT_EQ(-1, s.receive(buf, length));
    EXPECT_EQ(0, length);
    EXPECT_EQ(-1, s.send_all("ab", 2));
    EXPECT_EQ(-1, s.peek_once(byte));
    EXPECT_EQ(-1, s.recv_once(buf, sizeof buf, 0, got));
    EXPECT_EQ(0, s.wait_readable(10));
    EXPECT_TRUE(s.probe_closed());
    s.close();
    EXPECT_EQ(-1, s.fd);
}

TEST_F(LoopbackTest, CloseReleasesTheSocketAndIsRepeatable) {
    open(0);
    sock.close();
    EXPECT_EQ(-1, sock.fd);
    EXPECT_TRUE(peer_sees_eof(peer.get()));
    sock.close();
    EXPECT_TRUE(sock.probe_closed());
}

// --- timeouts against a silent peer ---------------------------------------------

struct SilentCase {
    const char* name;
    std::function<int(ZCSocket&)> run;
    int expected;
};

int receive_some(ZCSocket& s) {
    char buf[16];
    int length = sizeof buf;
    return s.receive(buf, length);
}

int peek(ZCSocket& s) {
    uint8_t byte;
    return s.peek_once(byte);
}

// The peer never reads, so the send buffers fill and the last wait runs out.
int send_flood(ZCSocket& s) {
    std::vector<char> data(64 << 20, 'f');
    return s.send_all(data.data(), data.size());
}

class SilentPeerTest : public LoopbackTest {
protected:
    void SetUp() override { open(1); }
};

TEST_F(SilentPeerTest, EachOperationTimesOutAfterTheTimeout) {
    const SilentCase cases[] = {
        {"receive", receive_some, -2},
        {"peek", peek, -2},
        {"send_all", send_flood, -2},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = Clock::now();
        EXPECT_EQ(c.expected, c.run(sock));
        double elapsed = seconds_since(start);
        EXPECT_GE(elapsed, 0.9);
        EXPECT_LT(elapsed, 5.0);
    }
}

// Signals arriving during a wait do not cut it short: poll is resumed with
// the time left, so the result is still a timeout after the full second.
TEST_F(SilentPeerTest, SignalsDoNotShortenTheWait) {
    struct sigaction quiet{}, old{};
    quiet.sa_handler = [](int) {};
    ASSERT_EQ(0, sigaction(SIGALRM, &quiet, &old));  // no SA_RESTART: poll sees EINTR
    itimerval every_50ms{{0, 50000}, {0, 50000}}, off{};
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &every_50ms, nullptr));
    auto start = Clock::now();
    int rc = receive_some(sock);
    double elapsed = seconds_since(start);
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_EQ(-2, rc);
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LT(elapsed, 5.0);
}

}  // namespace
