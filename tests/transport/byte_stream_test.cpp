// ZCByteStream: reads memory exactly; every write-side operation fails.
#include <gtest/gtest.h>

#include "memory_stream.h"
#include "transport/zc_byte_stream.h"

// After two 4-byte reads, a third 4-byte read with 2 bytes left fails and leaves the position at
// 8. is_closed turns true only once all 10 bytes are consumed.
TEST(ByteStream, ExactReadsStopAtTheEndWithoutMoving) {
    const Bytes data = pattern(10);
    ZCByteStream s(data.data(), data.size());
    uint8_t out[4] = {};
    EXPECT_EQ(s.read_exact(out, 4), 0);
    EXPECT_EQ(0, std::memcmp(out, data.data(), 4));
    EXPECT_EQ(s.read_exact(out, 4), 0);
    EXPECT_EQ(0, std::memcmp(out, data.data() + 4, 4));
    EXPECT_EQ(s.read_exact(out, 4), -1);
    EXPECT_EQ(s.position(), 8u);
    EXPECT_FALSE(s.is_closed());
    EXPECT_EQ(s.read_exact(out, 2), 0);
    EXPECT_EQ(0, std::memcmp(out, data.data() + 8, 2));
    EXPECT_TRUE(s.is_closed());
}

// A read_some that succeeds returns 0, not the count. Asking for more than remains copies nothing
// and keeps the position; length 0 succeeds.
TEST(ByteStream, ReadSomeReturnsZeroNotTheCount) {
    const Bytes data = pattern(6);
    ZCByteStream s(data.data(), data.size());
    uint8_t out[6] = {};
    EXPECT_EQ(s.read_some(out, 5), 0);
    EXPECT_EQ(s.position(), 5u);
    EXPECT_EQ(s.read_some(out, 2), -1);  // only 1 left: nothing copied
    EXPECT_EQ(s.position(), 5u);
    EXPECT_EQ(s.read_some(out, 0), 0);
}

// Writes, peek_byte and flush all fail with -1, and reserved() leaves the position alone. close()
// jumps to the end, so later reads fail.
TEST(ByteStream, WriteSideFailsAndCloseMovesToTheEnd) {
    const Bytes data = pattern(3);
    ZCByteStream s(data.data(), data.size());
    EXPECT_EQ(s.endpoint(), nullptr);
    EXPECT_EQ(s.write_some(data.data(), 1), -1);
    EXPECT_EQ(s.write_exact(data.data(), 1), -1);
    EXPECT_EQ(s.peek_byte(), -1);
    EXPECT_EQ(s.flush(), -1);
    s.reserved();
    EXPECT_EQ(s.position(), 0u);
    s.close();
    EXPECT_TRUE(s.is_closed());
    uint8_t b;
    EXPECT_EQ(s.read_exact(&b, 1), -1);
}

// A null pointer with length 100 behaves as a stream with no bytes.
TEST(ByteStream, NullMemoryIsAnEmptyStream) {
    ZCByteStream s(nullptr, 100);
    uint8_t b;
    EXPECT_EQ(s.read_exact(&b, 1), -1);
    EXPECT_TRUE(s.is_closed());
}
