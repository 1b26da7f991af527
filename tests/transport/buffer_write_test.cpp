// ZCBuffer, writing side: block framing, held-back full blocks, compression
// choice, and how send and flush failures are reported.
#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4frame.h>

#include "memory_stream.h"
#include "zcapi4.h"

namespace {
// One table row: the byte count written in a single call, and the expected (end flag, payload
// length) of each block in wire order.
struct Split {
    size_t total;
    std::vector<std::pair<uint8_t, size_t>> blocks;  // (end flag, payload length)
};

// Reduces the written wire to the (end flag, payload length) of each block, so a test can compare
// framing without comparing content; split_blocks drops a torn tail.
std::vector<std::pair<uint8_t, size_t>> shape(const Bytes& wire) {
    std::vector<std::pair<uint8_t, size_t>> out;
    for (const auto& b : split_blocks(wire)) out.emplace_back(b.eom, b.payload.size());
    return out;
}
}  // namespace

// Ten bytes stay in the buffer until end_message, which sends one block and flushes once: header
// 01 00 00 0a is end flag 1, compression 0 and the length 10 as two big-endian bytes, followed by
// the payload unchanged.
TEST(BufferWrite, TenBytesLeaveAsOneFlaggedBlock) {
    SinkFixture f;
    const Bytes data = pattern(10);
    ASSERT_EQ(f.buf.write_bytes(data.data(), data.size()), 0);
    EXPECT_TRUE(f.sink.written.empty());
    ASSERT_EQ(f.buf.end_message(), 0);
    EXPECT_EQ(f.sink.written, concat({hex("01 00 00 0a"), data}));
    EXPECT_EQ(f.sink.flushes, 1);
}

// Every message ends with a block carrying the end flag, also when its
// payload ends exactly on a block boundary.
TEST(BufferWrite, MessagesSplitIntoBlocksOf65244WithTheFlagOnTheLast) {
    // 65244 is the largest payload per block. 65244 bytes still fit in one flagged block; 65245
    // needs a full unflagged block plus 1 byte; 70000 = 65244 + 4756; 130488 = 2 × 65244 ends with
    // a flagged full block and no empty trailing block.
    const Split cases[] = {
        {1, {{1, 1}}},
        {65243, {{1, 65243}}},
        {65244, {{1, 65244}}},
        {65245, {{0, 65244}, {1, 1}}},
        {70000, {{0, 65244}, {1, 4756}}},
        {130488, {{0, 65244}, {1, 65244}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        SinkFixture f;
        const Bytes data = pattern(c.total);
        ASSERT_EQ(f.buf.write_bytes(data.data(), data.size()), 0);
        ASSERT_EQ(f.buf.end_message(), 0);
        EXPECT_EQ(shape(f.sink.written), c.blocks);
        EXPECT_EQ(payload_of(f.sink.written), data);
        // A single flush per message, however many blocks it took.
        EXPECT_EQ(f.sink.flushes, 1);
    }
}

TEST(BufferWrite, PiecesSplitLikeOneCall) {
    SinkFixture f;
    const Bytes data = pattern(70000);
    // 100 calls of 700 bytes make 70000, and blocks are filled across call boundaries, so the
    // framing matches the single-call case.
    for (size_t i = 0; i < data.size(); i += 700) ASSERT_EQ(f.buf.write_bytes(data.data() + i, 700), 0);
    ASSERT_EQ(f.buf.end_message(), 0);
    EXPECT_EQ(shape(f.sink.written), (std::vector<std::pair<uint8_t, size_t>>{{0, 65244}, {1, 4756}}));
    EXPECT_EQ(payload_of(f.sink.written), data);
}

// 65244 bytes fill a block exactly, yet nothing is sent yet, since the buffer cannot know whether
// this block is the last. The next write pushes it out unflagged, and the 0x7e byte then travels
// alone in the flagged block.
TEST(BufferWrite, HeldBackFullBlockLeavesWhenTheNextValueComes) {
    SinkFixture f;
    const Bytes data = pattern(65244);
    ASSERT_EQ(f.buf.write_bytes(data.data(), data.size()), 0);
    EXPECT_TRUE(f.sink.written.empty());
    ASSERT_EQ(f.buf.write_u8(0x7e), 0);
    ASSERT_EQ(f.buf.end_message(), 0);
    auto blocks = split_blocks(f.sink.written);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].eom, 0);
    EXPECT_EQ(blocks[0].payload, data);
    EXPECT_EQ(blocks[1].eom, 1);
    EXPECT_EQ(blocks[1].payload, Bytes{0x7e});
}

// With nothing buffered, send_block writes no header and does not flush, whichever flag it is
// given.
TEST(BufferWrite, EmptySendBlockWritesNothing) {
    SinkFixture f;
    EXPECT_EQ(f.buf.send_block(true), 0);
    EXPECT_EQ(f.buf.send_block(false), 0);
    EXPECT_TRUE(f.sink.written.empty());
    EXPECT_EQ(f.sink.flushes, 0);
}

// The four bytes from write_u32 are dropped by reset(2), so only the single byte 09 goes out, in a
// one-byte flagged block.
TEST(BufferWrite, ResetOfTheWriteSideDiscardsPendingBytes) {
    SinkFixture f;
    ASSERT_EQ(f.buf.write_u32(1), 0);
    f.buf.reset(2);
    ASSERT_EQ(f.buf.write_u8(9), 0);
    ASSERT_EQ(f.buf.end_message(), 0);
    EXPECT_EQ(f.sink.written, hex("01 00 00 01 09"));
}

// Writing 70000 bytes forces the first full block out, so the sink's -1 is returned by write_bytes
// itself. A failed write also skips the flush, as flushes stays 0. Afterwards a flush failure is
// returned by end_message unchanged while the block stays written, and the next message is
// appended normally.
TEST(BufferWrite, FailuresAreReportedAndTheNextMessageStartsClean) {
    SinkFixture f;
    const Bytes data = pattern(70000);
    f.sink.write_result = -1;
    EXPECT_EQ(f.buf.write_bytes(data.data(), data.size()), -1);  // the first send fails
    EXPECT_EQ(f.buf.end_message(), 0);                               // and nothing stays pending
    ASSERT_EQ(f.buf.write_u8(7), 0);
    EXPECT_EQ(f.buf.end_message(), -1);
    EXPECT_EQ(f.sink.flushes, 0);
    f.sink.write_result = 0;
    f.sink.flush_result = -5;
    ASSERT_EQ(f.buf.write_u8(1), 0);
    EXPECT_EQ(f.buf.end_message(), -5);
    EXPECT_EQ(f.sink.written, hex("01 00 00 01 01"));
    f.sink.flush_result = 0;
    ASSERT_EQ(f.buf.write_u8(2), 0);
    EXPECT_EQ(f.buf.end_message(), 0);
    EXPECT_EQ(f.sink.written, hex("01 00 00 01 01 01 00 00 01 02"));
}

// Without a stream, bytes can still be buffered, but ending the message fails with -1 and both
// read calls fail.
TEST(BufferWrite, NoStreamFails) {
    ZCBuffer buf;
    ASSERT_EQ(buf.write_u8(1), 0);
    EXPECT_EQ(buf.end_message(), -1);
    uint8_t b;
    EXPECT_NE(buf.read_u8(b), 0);
    EXPECT_NE(buf.read_raw_byte(b), 0);
}

// Compression is used only when it makes the block strictly smaller; the
// compressed payload is what the matching LZ4 call decodes.
TEST(BufferWrite, CompressionChosenForZerosAndRefusedForNoise) {
    // mode is the value passed to set_compression, and expected is the compression byte in the
    // block header. Here 2 means a raw LZ4 block and 1 an LZ4 frame. 1000 zero bytes shrink under
    // either mode, while 16 noise bytes do not and go out with byte 0 and the raw payload.
    struct Case {
        int mode;
        Bytes data;
        uint8_t expected;
    } cases[] = {
        {2, Bytes(1000, 0), 2}, {2, pattern(16), 0}, {1, Bytes(1000, 0), 1},
        {1, pattern(16), 0},    {0, Bytes(1000, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SinkFixture f;
        ASSERT_EQ(f.buf.set_compression(c.mode), 0);
        ASSERT_EQ(f.buf.write_bytes(c.data.data(), c.data.size()), 0);
        ASSERT_EQ(f.buf.end_message(), 0);
        auto blocks = split_blocks(f.sink.written);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].eom, 1);
        ASSERT_EQ(blocks[0].compression, c.expected);
        // 65536 bytes of room is enough for one block's decoded content.
        Bytes out(65536);
        const Bytes& p = blocks[0].payload;
        if (c.expected == 2) {
            int n = LZ4_decompress_safe(reinterpret_cast<const char*>(p.data()), reinterpret_cast<char*>(out.data()),
                                        static_cast<int>(p.size()), 65536);
            ASSERT_GT(n, 0);
            out.resize(static_cast<size_t>(n));
        } else if (c.expected == 1) {
            LZ4F_dctx* ctx = nullptr;
            ASSERT_FALSE(LZ4F_isError(LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION)));
            size_t produced = out.size(), consumed = p.size();
            // LZ4F_decompress returns 0 only once a whole frame has been decoded, so this also
            // proves the payload is exactly one complete frame.
            EXPECT_EQ(LZ4F_decompress(ctx, out.data(), &produced, p.data(), &consumed, nullptr), 0u);
            LZ4F_freeDecompressionContext(ctx);
            out.resize(produced);
        } else {
            out = p;
        }
        EXPECT_EQ(out, c.data);
    }
}

// Each row gives the mode, the return of zc2_set_compress, and compression() afterwards. The
// refused modes 3, 7 and -1 keep the previous setting. The accepted 6 and 4 store 2 and 0,
// matching their low two bits, whose value is 3 in every refused case.
TEST(BufferWrite, CompressionModeThreeIsRefused) {
    struct Case {
        int mode;
        int result;
        int stored;
    } cases[] = {{2, 0, 2}, {3, -1, 2}, {1, 0, 1}, {7, -1, 1}, {-1, -1, 1}, {0, 0, 0}, {6, 0, 2}, {4, 0, 0}};
    ZCBuffer buf;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(zc2_set_compress(&buf, c.mode), c.result);
        EXPECT_EQ(buf.compression(), c.stored);
    }
    EXPECT_EQ(zc2_set_compress(nullptr, 1), -1);
}

// The protocol mode shares options() with kOwnsStream. Setting 5 reads back 1, mode 1 shows as
// 0x10000 in options(), and setting 0 clears only those bits.
TEST(BufferWrite, ProtocolModeKeepsTheOtherOptionBits) {
    MemoryStream* s = new MemoryStream;
    ZCBuffer buf(s, ZCBuffer::kOwnsStream);
    EXPECT_EQ(buf.protocol_mode(), 0);
    buf.set_protocol_mode(2);
    EXPECT_EQ(buf.protocol_mode(), 2);
    buf.set_protocol_mode(5);
    EXPECT_EQ(buf.protocol_mode(), 1);
    EXPECT_EQ(buf.options(), ZCBuffer::kOwnsStream | 0x10000u);
    buf.set_protocol_mode(0);
    EXPECT_EQ(buf.options(), ZCBuffer::kOwnsStream);
}
