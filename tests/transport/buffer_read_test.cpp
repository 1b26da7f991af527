// ZCBuffer, reading side: blocks, decompression, rejected headers, the first
// read of a connection and the raw byte operations.
#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4frame.h>

#include "memory_stream.h"
#include "transport/zc_byte_stream.h"

namespace {
Bytes lz4_block(const Bytes& data) {
    Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
    int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                                 static_cast<int>(data.size()), static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes lz4_frame(const Bytes& data, LZ4F_blockSizeID_t block_size = LZ4F_max64KB) {
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.blockSizeID = block_size;
    Bytes out(LZ4F_compressFrameBound(data.size(), &prefs));
    size_t n = LZ4F_compressFrame(out.data(), out.size(), data.data(), data.size(), &prefs);
    out.resize(n);
    return out;
}

Bytes mixed_message(size_t n) {
    Bytes data = pattern(n);
    for (size_t i = 0; i < n; i += 3000) std::fill(data.begin() + i, data.begin() + std::min(n, i + 2000), 0);
    return data;
}
}  // namespace

TEST(BufferRead, BytesCrossBlocksIncludingEmptyOnes) {
    const Bytes a = pattern(5, 1), b = pattern(7, 2);
    SourceFixture f(concat({block(0, 0, a), block(0, 0, {}), block(1, 0, b)}));
    Bytes out(12);
    ASSERT_EQ(f.buf.read_bytes(out.data(), 3), 0);
    EXPECT_EQ(f.buf.available(), 2u);
    ASSERT_EQ(f.buf.read_bytes(out.data() + 3, 9), 0);
    EXPECT_EQ(out, concat({a, b}));
    EXPECT_EQ(f.buf.available(), 0u);
    uint8_t more;
    EXPECT_EQ(f.buf.read_bytes(&more, 1), -1);
}

TEST(BufferRead, ReadBlockDropsTheRestOfTheCurrentBlock) {
    SourceFixture f(concat({block(0, 0, hex("01 02 03")), block(1, 0, hex("04"))}));
    uint8_t b = 0;
    ASSERT_EQ(f.buf.read_u8(b), 0);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(f.buf.read_block(), 0);
    ASSERT_EQ(f.buf.read_u8(b), 0);
    EXPECT_EQ(b, 4);
}

// What the writer sends in each compression mode reads back unchanged.
TEST(BufferRead, EveryCompressionModeRoundTrips) {
    const Bytes data = mixed_message(200000);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        SinkFixture w;
        ASSERT_EQ(w.buf.set_compression(mode), 0);
        ASSERT_EQ(w.buf.write_bytes(data.data(), data.size()), 0);
        ASSERT_EQ(w.buf.end_message(), 0);
        if (mode != 0) {
            EXPECT_LT(w.sink.written.size(), data.size() / 2);
        }
        SourceFixture r(w.sink.written);
        Bytes out(data.size());
        ASSERT_EQ(r.buf.read_bytes(out.data(), out.size()), 0);
        EXPECT_EQ(out, data);
        EXPECT_EQ(r.source.left(), 0u);
    }
}

// Only the low two bits count; 3 is refused before the payload is read.
TEST(BufferRead, CompressionByteThreeIsRejectedBeforeThePayload) {
    for (uint8_t c : {3, 7, 11, 0xff}) {
        SCOPED_TRACE(int(c));
        SourceFixture f(block(1, c, pattern(20)));
        EXPECT_EQ(f.buf.read_block(), -1);
        EXPECT_EQ(f.source.pos, 4u);
    }
    SourceFixture plain(block(1, 4, hex("2a")));
    uint8_t b = 0;
    ASSERT_EQ(plain.buf.read_u8(b), 0);
    EXPECT_EQ(b, 0x2a);
    const Bytes data(500, 7);
    SourceFixture packed(block(1, 6, lz4_block(data)));
    Bytes out(500);
    ASSERT_EQ(packed.buf.read_bytes(out.data(), out.size()), 0);
    EXPECT_EQ(out, data);
}

TEST(BufferRead, DamagedOrOversizedCompressedPayloadsFail) {
    const Bytes zeros(1000, 0);
    const Bytes frame = lz4_frame(zeros);
    const Bytes big(70000, 0);
    struct Case {
        const char* what;
        Bytes wire;
    } cases[] = {
        {"frame cut by 1", block(1, 1, drop_tail(frame, 1))},
        {"frame cut by 4", block(1, 1, drop_tail(frame, 4))},
        {"frame header only", block(1, 1, Bytes(frame.begin(), frame.begin() + 7))},
        {"frame of garbage", block(1, 1, pattern(40))},
        {"empty frame payload", block(1, 1, {})},
        {"frame of 70000 bytes", block(1, 1, lz4_frame(big))},
        {"frame with 4 MiB blocks of 70000 bytes", block(1, 1, lz4_frame(big, LZ4F_max4MB))},
        {"lz4 block of 70000 bytes", block(1, 2, lz4_block(big))},
        {"lz4 block of garbage", block(1, 2, pattern(40))},
        {"payload shorter than its length", drop_tail(block(1, 0, pattern(100)), 50)},
        {"header cut", hex("01 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SourceFixture f(c.wire);
        EXPECT_NE(f.buf.read_block(), 0);
        EXPECT_EQ(f.buf.available(), 0u);
    }
}

// A frame context is reused after a failure: the next good frame still reads.
TEST(BufferRead, FrameDecoderRecoversAfterABadFrame) {
    const Bytes data = mixed_message(3000);
    const Bytes frame = lz4_frame(data);
    SourceFixture f(concat({block(1, 1, drop_tail(frame, 3)), block(1, 1, frame)}));
    EXPECT_NE(f.buf.read_block(), 0);
    ASSERT_EQ(f.buf.read_block(), 0);
    Bytes out(data.size());
    ASSERT_EQ(f.buf.read_bytes(out.data(), out.size()), 0);
    EXPECT_EQ(out, data);
}

TEST(BufferRead, FirstReadTellsGatewayByteFromBlockHeader) {
    const Bytes payload = pattern(9);
    struct Case {
        const char* what;
        Bytes wire;
        size_t chunk;
        int result;
        int out;
    } cases[] = {
        {"gateway byte", hex("05"), SIZE_MAX, 0, 5},
        {"block", block(1, 0, payload), SIZE_MAX, 0, 1},
        {"header split after 2", block(1, 0, payload), 2, 0, 1},
        {"header split after 3", block(1, 0, payload), 3, 0, 1},
        {"nothing", {}, SIZE_MAX, -1, -7},
        {"compression 3", block(1, 3, payload), SIZE_MAX, -1, -7},
        {"short block", drop_tail(block(1, 0, payload), 1), SIZE_MAX, -1, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SourceFixture f(c.wire);
        f.source.chunk = c.chunk;
        int out = -7;
        EXPECT_EQ(f.buf.read_first(out), c.result);
        EXPECT_EQ(out, c.out);
        if (c.out == 1) {
            Bytes got(payload.size());
            ASSERT_EQ(f.buf.read_bytes(got.data(), got.size()), 0);
            EXPECT_EQ(got, payload);
        }
    }
}

// A memory stream's read_some reports 0, not a count: a memory message has
// no first read.
TEST(BufferRead, FirstReadOverMemoryFails) {
    const Bytes wire = block(1, 0, pattern(3));
    ZCByteStream s(wire.data(), wire.size());
    ZCBuffer buf(&s, 0);
    int out = -7;
    EXPECT_EQ(buf.read_first(out), -1);
}

TEST(BufferRead, RawBytesBypassBlocks) {
    SourceFixture f(concat({hex("42"), block(1, 0, hex("43"))}));
    uint8_t b = 0;
    ASSERT_EQ(f.buf.read_raw_byte(b), 0);
    EXPECT_EQ(b, 0x42);
    ASSERT_EQ(f.buf.read_u8(b), 0);
    EXPECT_EQ(b, 0x43);
    EXPECT_EQ(f.buf.read_raw_byte(b), -1);
}

TEST(BufferRead, AcknowledgedBytesAnswerEachWithAZero) {
    SourceFixture f(hex("0a 0b 0c"));
    uint8_t out[3] = {};
    ASSERT_EQ(f.buf.read_acknowledged(out, 3), 0);
    EXPECT_EQ(Bytes(out, out + 3), hex("0a 0b 0c"));
    EXPECT_EQ(f.source.written, Bytes(3, 0));

    SourceFixture s(hex("0a 0b"));
    EXPECT_EQ(s.buf.read_acknowledged(out, 3), -1);
    EXPECT_EQ(s.source.written, Bytes(2, 0));
}

TEST(BufferRead, ResetOfTheReadSideDropsBufferedBytes) {
    SourceFixture f(concat({block(0, 0, hex("01 02")), block(1, 0, hex("03"))}));
    uint8_t b = 0;
    ASSERT_EQ(f.buf.read_u8(b), 0);
    f.buf.reset(1);
    EXPECT_EQ(f.buf.available(), 0u);
    ASSERT_EQ(f.buf.read_u8(b), 0);
    EXPECT_EQ(b, 3);
}
