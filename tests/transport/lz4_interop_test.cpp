// LZ4 frames against an independent implementation, the lz4 command-line
// tool: our frame blocks decompress with it, and its frames read back here.
#include <gtest/gtest.h>

#include "external_tools.h"

namespace {
Bytes compressible(size_t n) {
    Bytes data = pattern(n, 9);
    for (size_t i = 0; i < n; ++i)
        if ((i / 64) % 3 != 0) data[i] = static_cast<uint8_t>('a' + i % 7);
    return data;
}
}  // namespace

TEST(Lz4Interop, FrameBlocksDecompressWithTheTool) {
    const Bytes data = compressible(150000);
    SinkFixture s;
    ASSERT_EQ(s.buf.set_compression(ZCBuffer::kFrame), 0);
    ASSERT_EQ(s.buf.write_bytes(data.data(), data.size()), 0);
    ASSERT_EQ(s.buf.end_message(), 0);
    const auto blocks = split_blocks(s.sink.written);
    ASSERT_EQ(blocks.size(), 3u);
    Bytes frames;
    for (const auto& b : blocks) {
        EXPECT_EQ(b.compression, 1);
        frames = concat({frames, b.payload});
    }
    // The tool decodes concatenated frames one after the other.
    TempFile file(frames);
    const auto r = run_command("lz4 -d -c " + file.path() + " 2>/dev/null");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, data);
}

TEST(Lz4Interop, FramesFromTheToolReadBack) {
    const Bytes data = compressible(20000);
    TempFile input(data);
    for (const char* flags : {"", "-9", "-B4 -BD", "--content-size", "--no-frame-crc", "-B4 -BX"}) {
        SCOPED_TRACE(flags);
        const auto frame = run_command(std::string("lz4 -c ") + flags + " " + input.path() + " 2>/dev/null");
        ASSERT_EQ(frame.status, 0);
        ASSERT_LT(frame.out.size(), 65536u);
        SourceFixture f(concat({block(0, 1, frame.out), block(1, 1, frame.out)}));
        for (int i = 0; i < 2; ++i) {  // the second reuses the frame decoder
            Bytes out(data.size());
            ASSERT_EQ(f.buf.read_bytes(out.data(), out.size()), 0);
            EXPECT_EQ(out, data);
            EXPECT_EQ(f.buf.available(), 0u);
        }
    }
}

// A frame holding more than one block's 64 KiB of content is refused rather
// than written past the read buffer.
TEST(Lz4Interop, ToolFramesLargerThanABlockAreRefused) {
    TempFile input(Bytes(70000, 0));
    for (const char* flags : {"", "-B4"}) {
        SCOPED_TRACE(flags);
        const auto frame = run_command(std::string("lz4 -c ") + flags + " " + input.path() + " 2>/dev/null");
        ASSERT_EQ(frame.status, 0);
        SourceFixture f(block(1, 1, frame.out));
        EXPECT_NE(f.buf.read_block(), 0);
        EXPECT_EQ(f.buf.available(), 0u);
    }
}
