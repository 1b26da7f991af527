// ZCSocketStream over a connected loopback pair.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "transport/zc_socket_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every read and write slot of a stream, each run once on a small buffer.
struct Slot {
    const char* name;
    std::function<int64_t(ZCStream&)> run;
};

const Slot kIoSlots[] = {
    {"read_some", [](ZCStream& s) { char b[4]; return s.read_some(b, sizeof b); }},
    {"write_some", [](ZCStream& s) { return s.write_some("abcd", 4); }},
    {"read_exact", [](ZCStream& s) { char b[4]; return int64_t{s.read_exact(b, sizeof b)}; }},
    {"write_exact", [](ZCStream& s) { return int64_t{s.write_exact("abcd", 4)}; }},
    {"peek_byte", [](ZCStream& s) { return int64_t{s.peek_byte()}; }},
};

// --- binding and the closed flag --------------------------------------------------

TEST(SocketStreamBinding, NewStreamIsClosedAndFailsEveryReadAndWrite) {
    ZCSocketStream stream;
    EXPECT_EQ(nullptr, stream.endpoint());
    EXPECT_EQ(1, stream.is_closed());
    for (const Slot& slot : kIoSlots) {
        SCOPED_TRACE(slot.name);
        EXPECT_EQ(-1, slot.run(stream));
    }
    EXPECT_EQ(0, stream.flush());
}

TEST_F(LoopbackTest, BindingSetsClosedExactlyWhenTheEndpointIsNull) {
    open(0);
    EXPECT_EQ(&sock, stream.endpoint());
    EXPECT_EQ(0, stream.is_closed());
    stream.bind(nullptr);
    EXPECT_EQ(1, stream.is_closed());
    stream.bind(&sock);
    EXPECT_EQ(0, stream.is_closed());
}

// The socket belongs to the connection: closing the stream leaves it open
// and usable, while the stream itself refuses every read and write.
TEST_F(LoopbackTest, CloseLeavesTheSocketOpen) {
    open(0);
    peer_send(peer.get(), "data");
    stream.close();
    EXPECT_EQ(1, stream.is_closed());
    for (const Slot& slot : kIoSlots) {
        SCOPED_TRACE(slot.name);
        EXPECT_EQ(-1, slot.run(stream));
    }
    ASSERT_GE(sock.fd, 0);
    EXPECT_NE(-1, ::fcntl(sock.fd, F_GETFD));
    char buf[4];
    ASSERT_EQ(0, stream.read_exact(buf, 0));
    int length = sizeof buf;
    ASSERT_EQ(0, sock.receive(buf, length));  // nothing was consumed
    EXPECT_EQ(std::string("data"), std::string(buf, length));
    EXPECT_EQ(0, sock.send_all("ok", 2));
}

// --- reads, writes and peeking on a healthy connection ----------------------------

class SocketStreamTest : public LoopbackTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { open(GetParam()); }
    std::string peer_read(size_t n);
};

std::string SocketStreamTest::peer_read(size_t n) {
    std::string s(n, '\0');
    size_t have = 0;
    while (have < n) {
        ssize_t r = ::recv(peer.get(), s.data() + have, n - have, 0);
        if (r <= 0) break;
        have += static_cast<size_t>(r);
    }
    s.resize(have);
    return s;
}

INSTANTIATE_TEST_SUITE_P(Timeouts, SocketStreamTest, ::testing::Values(0, 5));

TEST_P(SocketStreamTest, PeekByteDoesNotConsume) {
    peer_send(peer.get(), "\xff" "AB");
    EXPECT_EQ(0xff, stream.peek_byte());  // a byte, never a sign-extended code
    EXPECT_EQ(0xff, stream.peek_byte());
    char buf[3];
    ASSERT_EQ(0, stream.read_exact(buf, 3));
    EXPECT_EQ(std::string("\xff" "AB"), std::string(buf, 3));
}

TEST_P(SocketStreamTest, ReadSomeReturnsTheCountAndWritesReturnTheirLength) {
    peer_send(peer.get(), "hello");
    char buf[64];
    EXPECT_EQ(5, stream.read_some(buf, sizeof buf));
    EXPECT_EQ(6, stream.write_some("world!", 6));
    EXPECT_EQ(0, stream.write_exact("more", 4));
    EXPECT_EQ(0, stream.flush());
    EXPECT_EQ("world!more", peer_read(10));
}

// The peer's writer runs far ahead of the socket buffers, so the read comes
// in many pieces with waits between them.
TEST_P(SocketStreamTest, ReadExactAssemblesManyPieces) {
    std::string data(4 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 253);
    std::thread writer([&] {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(peer.get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    });
    std::string got(data.size(), '\0');
    EXPECT_EQ(0, stream.read_exact(got.data(), got.size()));
    writer.join();
    EXPECT_TRUE(got == data);
}

TEST_P(SocketStreamTest, IsClosedOnAHealthyConnectionKeepsItsData) {
    peer_send(peer.get(), "still here");
    ASSERT_EQ(1, sock.wait_readable(5000));
    EXPECT_EQ(0, stream.is_closed());
    char buf[10];
    ASSERT_EQ(0, stream.read_exact(buf, sizeof buf));
    EXPECT_EQ(std::string("still here"), std::string(buf, sizeof buf));
    EXPECT_EQ(0, stream.is_closed());
}

// --- the peer goes away -------------------------------------------------------

TEST_P(SocketStreamTest, PeerCloseFailsReadsAndIsRemembered) {
    peer_send(peer.get(), "abc");
    close_peer();
    char buf[10];
    EXPECT_EQ(-1, stream.read_exact(buf, sizeof buf));  // 3 of 10, then the end
    EXPECT_EQ(-3, stream.peek_byte());
    EXPECT_EQ(-1, stream.read_some(buf, sizeof buf));
    EXPECT_EQ(1, stream.is_closed());
    EXPECT_EQ(1, stream.is_closed());  // stored in the flag
    EXPECT_EQ(-1, stream.peek_byte());  // a closed stream no longer touches the socket
    EXPECT_GE(sock.fd, 0);
}

TEST_P(SocketStreamTest, WritesToAClosedPeerFail) {
    close_peer();
    std::vector<char> chunk(4096, 'w');
    int64_t rc = 0;
    auto start = Clock::now();
    while (rc >= 0 && seconds_since(start) < 5) rc = stream.write_some(chunk.data(), chunk.size());
    EXPECT_EQ(-1, rc);
    EXPECT_EQ(-1, stream.write_exact(chunk.data(), chunk.size()));
}

// --- a silent peer ------------------------------------------------------------

TEST_F(LoopbackTest, SilentPeerEndsReadsAfterTheTimeout) {
    open(1);
    peer_send(peer.get(), "ab");  // part of what is asked for arrives
    const Slot cases[] = {
        {"read_exact", [](ZCStream& s) { char b[8]; return int64_t{s.read_exact(b, sizeof b)}; }},
        {"peek_byte", [](ZCStream& s) { return int64_t{s.peek_byte()}; }},
        {"read_some", [](ZCStream& s) { char b[8]; return s.read_some(b, sizeof b); }},
    };
    const int64_t expected[] = {-1, -2, -1};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        auto start = Clock::now();
        EXPECT_EQ(expected[i], cases[i].run(stream));
        double elapsed = seconds_since(start);
        EXPECT_GE(elapsed, 0.9);
        EXPECT_LT(elapsed, 5.0);
    }
}

}  // namespace
