// The stream exports: buffers over memory for stored messages.
#include <gtest/gtest.h>

#include "memory_stream.h"
#include "zcapi4.h"

TEST(StreamExports, NewStreamReadsBlockFramedMemory) {
    // Two blocks built with the block helper; the reads below run across both of them, so values
    // must come out of the block framing and not the raw wire bytes.
    const Bytes wire = concat({block(0, 0, hex("93 01 a3")), block(1, 0, hex("74 77 6f c0"))});
    ZCBuffer* buf = zc2_new_stream(wire.data(), wire.size());
    ASSERT_NE(buf, nullptr);
    // The test only requires that a buffer made by zc2_new_stream has the kOwnsStream bit set
    // among its options.
    EXPECT_EQ(buf->options() & ZCBuffer::kOwnsStream, ZCBuffer::kOwnsStream);
    int64_t n = 0;
    ASSERT_EQ(buf->unpack_array(n), 0);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(buf->unpack_int(n), 0);
    EXPECT_EQ(n, 1);
    char text[8];
    ASSERT_EQ(buf->unpack_string_into(text, sizeof text), 0);
    EXPECT_STREQ(text, "two");
    EXPECT_EQ(buf->unpack_nil(), 0);
    // Once the last value is consumed the stream is exhausted, so a further read fails with a
    // non-zero result instead of giving another nil.
    EXPECT_NE(buf->unpack_nil(), 0);
    zc2_free_stream(buf);
}

TEST(StreamExports, EdgeArguments) {
    // A null pointer with zero length is accepted and gives an empty buffer whose first read fails
    // with -1.
    ZCBuffer* empty = zc2_new_stream(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    uint8_t b;
    EXPECT_EQ(empty->read_u8(b), -1);
    zc2_free_stream(empty);
    // A null pointer with a non-zero length is refused, and freeing null must return without
    // effect.
    EXPECT_EQ(zc2_new_stream(nullptr, 5), nullptr);
    zc2_free_stream(nullptr);
}

TEST(StreamExports, MemoryBuffersCannotSend) {
    const Bytes wire = block(1, 0, hex("01"));
    ZCBuffer* buf = zc2_new_stream(wire.data(), wire.size());
    ASSERT_NE(buf, nullptr);
    // Writing into the buffer succeeds, but ending the message fails with -1 because a buffer over
    // memory has nowhere to send it.
    ASSERT_EQ(buf->write_u8(1), 0);
    EXPECT_EQ(buf->end_message(), -1);
    zc2_free_stream(buf);
}
