// ZCSocket::connect: resolution, address order, refusal, timeout, and the
// state of the socket it leaves behind.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <string>
#include <vector>

#include "fake_resolver.h"
#include "loopback.h"
#include "transport/zc_socket.h"
#include "zcapi4.h"

namespace {

using Clock = std::chrono::steady_clock;

int peer_port_of(const ZCSocket& s) {
    if (s.peer_address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&s.peer_address)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&s.peer_address)->sin_port);
}

class ConnectTest : public ::testing::Test {
protected:
    void TearDown() override { fake_dns::clear(); }
    Listener listener;
    ZCSocket sock;
};

// --- success: what a connected endpoint holds --------------------------------

TEST_F(ConnectTest, StoresSocketPortAndPeerAddress) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        ASSERT_EQ(0, sock.connect(host, listener.port(), 5000));
        EXPECT_GE(sock.fd, 0);
        EXPECT_EQ(static_cast<uint32_t>(listener.port()), sock.port);
        EXPECT_EQ(AF_INET, sock.peer_address.ss_family);
        EXPECT_EQ(sizeof(sockaddr_in), sock.address_length);
        EXPECT_EQ(listener.port(), peer_port_of(sock));
        EXPECT_GE(listener.accept().get(), 0);
    }
}

// timeout 0 (and a negative one) gives a blocking socket; a positive timeout
// keeps it non-blocking so waits can be bounded. Never inherited by exec.
TEST_F(ConnectTest, BlockingModeFollowsTimeoutAndSocketIsCloseOnExec) {
    struct Case { int timeout; bool nonblocking; } cases[] = {{0, false}, {-1, false}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        sock.timeout = c.timeout;
        ASSERT_EQ(0, sock.connect("127.0.0.1", listener.port(), 5000));
        EXPECT_EQ(c.nonblocking, (::fcntl(sock.fd, F_GETFL) & O_NONBLOCK) != 0);
        EXPECT_NE(0, ::fcntl(sock.fd, F_GETFD) & FD_CLOEXEC);
    }
}

// A new connect first closes the open socket: its peer sees end of stream.
TEST_F(ConnectTest, ReconnectClosesThePreviousSocket) {
    ASSERT_EQ(0, sock.connect("127.0.0.1", listener.port(), 5000));
    Fd first = listener.accept();
    ASSERT_GE(first.get(), 0);
    RefusingPort refusing;
    EXPECT_EQ(ECONNREFUSED, sock.connect("127.0.0.1", refusing.port(), 5000));
    EXPECT_EQ(-1, sock.fd);
    EXPECT_TRUE(peer_sees_eof(first.get()));
}

// --- failures: positive errno, resolver codes above the base -----------------

TEST_F(ConnectTest, RefusedConnectReturnsPositiveErrno) {
    RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    EXPECT_EQ(ECONNREFUSED, sock.connect("127.0.0.1", refusing.port(), 5000));
    EXPECT_EQ(-1, sock.fd);
    EXPECT_EQ(0u, sock.port);
}

// getaddrinfo's codes are negative on Linux; mapped above the base they can
// never be mistaken for -1 (error), -2 (timeout) or -3 (closed).
TEST_F(ConnectTest, ResolverFailuresMapAboveTheBase) {
    for (int eai : {EAI_NONAME, EAI_AGAIN, EAI_FAIL, EAI_FAMILY, EAI_MEMORY, EAI_SYSTEM}) {
        SCOPED_TRACE(eai);
        fake_dns::fail("broken.zc.test", eai);
        int rc = sock.connect("broken.zc.test", listener.port(), 1000);
        EXPECT_EQ(ZC_RESOLVE_ERROR_BASE - eai, rc);
        EXPECT_GT(rc, ZC_RESOLVE_ERROR_BASE);
        EXPECT_EQ(-1, sock.fd);
    }
}

// Arguments getaddrinfo would misread are refused before it is asked: a null
// host would resolve to the loopback address, an out-of-range port wrap.
TEST_F(ConnectTest, NullHostAndBadPortAreResolveFailures) {
    EXPECT_EQ(ZC_RESOLVE_ERROR_BASE - EAI_NONAME, sock.connect(nullptr, listener.port(), 1000));
    for (int port : {-1, 65536, 65536 + listener.port()}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(ZC_RESOLVE_ERROR_BASE - EAI_SERVICE, sock.connect("127.0.0.1", port, 1000));
    }
    EXPECT_EQ(-1, sock.fd);
}

TEST_F(ConnectTest, AsksForAnyFamilyStreamSocketsAndDecimalPort) {
    fake_dns::answer("query.zc.test", {fake_dns::ipv4_loopback(listener.port())});
    ASSERT_EQ(0, sock.connect("query.zc.test", 8086, 1000));
    fake_dns::Query q = fake_dns::last_query();
    EXPECT_EQ("8086", q.service);
    ASSERT_TRUE(q.had_hints);
    EXPECT_EQ(AF_UNSPEC, q.hints.ai_family);
    EXPECT_EQ(SOCK_STREAM, q.hints.ai_socktype);
    EXPECT_EQ(0, q.hints.ai_protocol);
    EXPECT_EQ(0, q.hints.ai_flags);
    EXPECT_EQ(8086u, sock.port);
}

// --- connect timeout ----------------------------------------------------------

// A listener with backlog 0 that never accepts: once its queue is full the
// kernel drops further handshakes, so a connect stays pending until the
// connect timeout runs out.
class ConnectTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(silent.ok());
        if (!fill_backlog(silent, held))
            GTEST_SKIP() << "this machine completes connects past a full backlog";
    }
    Listener silent{0};
    std::vector<Fd> held;
    ZCSocket sock;
};

TEST_F(ConnectTimeoutTest, PendingConnectFailsWithMinusTwoAfterTheTimeout) {
    auto start = Clock::now();
    EXPECT_EQ(-2, sock.connect("127.0.0.1", silent.port(), 1000));
    double elapsed = seconds_since(start);
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_EQ(-1, sock.fd);
}

// --- several addresses: tried in order, first success kept ---------------------

enum Kind { kGood, kGood2, kRefused, kRefusedV6, kSilent, kNoSocket };

struct OrderCase {
    const char* name;
    std::vector<Kind> addresses;
    int expected;     // 0, -1, -2 or ECONNREFUSED
    int connects_to;  // which listener gets the connection: 1, 2 or 0 (none)
};

const OrderCase kOrderCases[] = {
    {"v6 refused then v4, like localhost", {kRefusedV6, kGood}, 0, 1},
    {"refused then good", {kRefused, kGood}, 0, 1},
    {"first of two good is kept", {kGood, kGood2}, 0, 1},
    {"order is the resolver's", {kGood2, kGood}, 0, 2},
    {"unusable family skipped", {kNoSocket, kGood}, 0, 1},
    {"silent then good", {kSilent, kGood}, 0, 1},
    {"all refused", {kRefused, kRefused}, ECONNREFUSED, 0},
    {"last tried decides: refused", {kSilent, kRefused}, ECONNREFUSED, 0},
    {"last tried decides: timeout", {kRefused, kSilent}, -2, 0},
    {"unusable family is not a try", {kRefused, kNoSocket}, ECONNREFUSED, 0},
    {"no socket could be made", {kNoSocket, kNoSocket}, -1, 0},
    {"empty answer", {}, -1, 0},
};

class AddressOrderTest : public ::testing::Test {
protected:
    void TearDown() override { fake_dns::clear(); }
    fake_dns::Address address(Kind k) {
        switch (k) {
        case kGood: return fake_dns::ipv4_loopback(first.port());
        case kGood2: return fake_dns::ipv4_loopback(second.port());
        case kRefused: return fake_dns::ipv4_loopback(refusing.port());
        case kRefusedV6: return fake_dns::ipv6_loopback(first.port());  // first listens on v4 only
        case kSilent: return fake_dns::ipv4_loopback(silent.port());
        case kNoSocket: break;
        }
        return fake_dns::unknown_family();
    }
    static bool needs_silent(const OrderCase& c) {
        for (Kind k : c.addresses)
            if (k == kSilent) return true;
        return false;
    }
    void check(const OrderCase& c);

    Listener first, second, silent{0};
    RefusingPort refusing;
    std::vector<Fd> held;
    ZCSocket sock;
};

void AddressOrderTest::check(const OrderCase& c) {
    std::vector<fake_dns::Address> answer;
    for (Kind k : c.addresses) answer.push_back(address(k));
    fake_dns::answer("multi.zc.test", answer);
    ASSERT_EQ(c.expected, sock.connect("multi.zc.test", 4321, 500));
    if (c.expected != 0) {
        EXPECT_EQ(-1, sock.fd);
        return;
    }
    Listener& winner = c.connects_to == 1 ? first : second;
    Listener& other = c.connects_to == 1 ? second : first;
    EXPECT_EQ(winner.port(), peer_port_of(sock));
    EXPECT_GE(winner.accept().get(), 0);
    EXPECT_LT(other.accept(100).get(), 0);
}

TEST_F(AddressOrderTest, TriesAddressesInOrderAndKeepsTheFirstThatConnects) {
    ASSERT_TRUE(first.ok() && second.ok() && silent.ok() && refusing.port() > 0);
    bool have_silent = fill_backlog(silent, held);
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        if (needs_silent(c) && !have_silent) {
            std::printf("skipped \"%s\": connects complete past a full backlog here\n", c.name);
            continue;
        }
        check(c);
    }
}

}  // namespace
