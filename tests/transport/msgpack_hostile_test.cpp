// ZCBuffer, MessagePack from an untrusted peer: a length or count that the
// data does not back fails with the block reader's code, and never reserves
// memory in proportion to what it claims.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>

#include "memory_stream.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // ASan's allocator
static size_t allocated_now() { return __sanitizer_get_current_allocated_bytes(); }
#else
static size_t allocated_now() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
#endif

namespace {
// Samples the heap each time the buffer asks for more bytes, so an
// allocation made before the bytes arrived shows up as the peak.
class PeakStream : public MemoryStream {
public:
    size_t base = allocated_now();
    size_t peak = 0;
    using MemoryStream::MemoryStream;
    int read_exact(void* buffer, size_t length) override {
        size_t now = allocated_now();
        if (now > base) peak = std::max(peak, now - base);
        return MemoryStream::read_exact(buffer, length);
    }
};

// The head, then `blocks` full blocks of filler, then the end of input.
Bytes claimed(const char* head, int blocks) {
    Bytes wire = block(0, 0, hex(head));
    for (int i = 0; i < blocks; ++i) wire = concat({wire, block(0, 0, pattern(60000, i))});
    return wire;
}
}  // namespace

TEST(MessagePackHostile, LyingLengthsFailWithoutHugeAllocations) {
    struct Case {
        const char* what;
        const char* head;
        std::function<int(ZCBuffer&)> read;
    } cases[] = {
        {"unpack_string str32", "db ff ff ff f0",
         [](ZCBuffer& b) {
             char* t = nullptr;
             size_t n = 0;
             int r = b.unpack_string(t, n);
             std::free(t);
             return r;
         }},
        {"unpack_value str32", "db 7f ff ff f0",
         [](ZCBuffer& b) {
             TypedValue v{};
             int r = b.unpack_value(v);
             if (r == 0) std::free(v.payload.bytes);
             return r;
         }},
        {"unpack_value bin32", "c6 7f ff ff f0",
         [](ZCBuffer& b) {
             TypedValue v{};
             int r = b.unpack_value(v);
             if (r == 0) std::free(v.payload.bytes);
             return r;
         }},
        {"unpack_value ext32", "c9 7f ff ff f0 05",
         [](ZCBuffer& b) {
             TypedValue v{};
             int r = b.unpack_value(v);
             if (r == 0) std::free(v.payload.bytes);
             return r;
         }},
    };
    for (const auto& c : cases) {
        for (int blocks : {0, 1, 5}) {
            SCOPED_TRACE(std::string(c.what) + " with " + std::to_string(blocks) + " blocks");
            PeakStream s(claimed(c.head, blocks));
            ZCBuffer buf(&s, 0);
            s.base = allocated_now();
            EXPECT_EQ(c.read(buf), -1);
            EXPECT_LT(s.peak, size_t{1} << 20) << "reserved ahead of the data";
        }
    }
}

// The record's length field is signed 32-bit: longer items are refused at
// once, before any byte of them is read.
TEST(MessagePackHostile, ItemsBeyondTheLengthFieldAreRefused) {
    for (const char* head : {"db 80 00 00 00", "c6 ff ff ff ff", "c9 80 00 00 00 01", "dd 80 00 00 00", "df ff ff ff ff"}) {
        SCOPED_TRACE(head);
        SourceFixture f(block(1, 0, concat({hex(head), pattern(10)})));
        TypedValue v{};
        EXPECT_EQ(f.buf.unpack_value(v), -1);
        EXPECT_EQ(f.buf.available(), 10u);
    }
}

// A long string across many blocks still reads whole while its storage grows.
TEST(MessagePackHostile, HonestLongStringsGrowToTheirLength) {
    const Bytes text = pattern(300000, 42);
    SinkFixture w;
    ASSERT_EQ(w.buf.pack_string(reinterpret_cast<const char*>(text.data()), text.size()), 0);
    ASSERT_EQ(w.buf.pack_binary(text.data(), text.size()), 0);
    ASSERT_EQ(w.buf.end_message(), 0);
    SourceFixture r(w.sink.written);
    char* t = nullptr;
    size_t n = 0;
    ASSERT_EQ(r.buf.unpack_string(t, n), 0);
    ASSERT_EQ(n, text.size());
    EXPECT_EQ(Bytes(t, t + n), text);
    EXPECT_EQ(t[n], '\0');
    std::free(t);
    TypedValue v{};
    ASSERT_EQ(r.buf.unpack_value(v), 0);
    ASSERT_EQ(v.length, static_cast<int32_t>(text.size()));
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(v.payload.bytes), static_cast<uint8_t*>(v.payload.bytes) + v.length), text);
    std::free(v.payload.bytes);
}

TEST(MessagePackHostile, CountsAreReportedNotTrusted) {
    SourceFixture f(block(1, 0, hex("dd ff ff ff ff df 00 01 00 00")));
    int64_t n = 0;
    ASSERT_EQ(f.buf.unpack_array(n), 0);
    EXPECT_EQ(n, 4294967295);
    ASSERT_EQ(f.buf.unpack_map(n), 0);
    EXPECT_EQ(n, 65536);
    EXPECT_NE(f.buf.unpack_nil(), 0);
}
