// ZCBuffer, fixed-width big-endian encoding: exact bytes, strings with their
// 16-bit length, and values that meet a block boundary on either side.
#include <gtest/gtest.h>

#include <functional>

#include "memory_stream.h"

namespace {
Bytes written_by(const std::function<int(ZCBuffer&)>& write) {
    SinkFixture f;
    EXPECT_EQ(write(f.buf), 0);
    EXPECT_EQ(f.buf.end_message(), 0);
    return payload_of(f.sink.written);
}
}  // namespace

TEST(FixedWidth, WritersProduceBigEndianBytes) {
    const std::string text(300, 'x');
    struct Case {
        const char* what;
        std::function<int(ZCBuffer&)> write;
        Bytes expected;
    } cases[] = {
        {"u8", [](ZCBuffer& b) { return b.write_u8(0xab); }, hex("ab")},
        {"u16", [](ZCBuffer& b) { return b.write_u16(0x1234); }, hex("12 34")},
        {"u32", [](ZCBuffer& b) { return b.write_u32(0x89abcdef); }, hex("89 ab cd ef")},
        {"u64", [](ZCBuffer& b) { return b.write_u64(0x0102030405060708); }, hex("01 02 03 04 05 06 07 08")},
        {"f32", [](ZCBuffer& b) { return b.write_f32(1.5f); }, hex("3f c0 00 00")},
        {"f64", [](ZCBuffer& b) { return b.write_f64(-2.0); }, hex("c0 00 00 00 00 00 00 00")},
        {"string AB", [](ZCBuffer& b) { return b.write_string("AB"); }, hex("00 02 41 42")},
        {"empty string", [](ZCBuffer& b) { return b.write_string(""); }, hex("00 00")},
        {"string 300", [&](ZCBuffer& b) { return b.write_string(text); },
         concat({hex("01 2c"), Bytes(text.begin(), text.end())})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_hex(written_by(c.write)), to_hex(c.expected));
    }
}

TEST(FixedWidth, ReadersTakeBigEndianBytes) {
    SourceFixture f(block(1, 0, hex("ab 12 34 89 ab cd ef 01 02 03 04 05 06 07 08 3f c0 00 00 c0 00 00 00 00 00 00 00")));
    uint8_t a = 0;
    uint16_t b = 0;
    uint32_t c = 0;
    uint64_t d = 0;
    float e = 0;
    double g = 0;
    ASSERT_EQ(f.buf.read_u8(a), 0);
    ASSERT_EQ(f.buf.read_u16(b), 0);
    ASSERT_EQ(f.buf.read_u32(c), 0);
    ASSERT_EQ(f.buf.read_u64(d), 0);
    ASSERT_EQ(f.buf.read_f32(e), 0);
    ASSERT_EQ(f.buf.read_f64(g), 0);
    EXPECT_EQ(a, 0xab);
    EXPECT_EQ(b, 0x1234);
    EXPECT_EQ(c, 0x89abcdefu);
    EXPECT_EQ(d, 0x0102030405060708u);
    EXPECT_EQ(e, 1.5f);
    EXPECT_EQ(g, -2.0);
    EXPECT_EQ(f.buf.read_u8(a), -1);
}

TEST(FixedWidth, StringsLongerThan65535AreRefusedWithNothingWritten) {
    SinkFixture f;
    const std::string ok(65535, 'a'), too_long(65536, 'b');
    EXPECT_EQ(f.buf.write_string(too_long), -1);
    EXPECT_EQ(f.buf.write_string(nullptr, 1), -1);
    ASSERT_EQ(f.buf.end_message(), 0);
    EXPECT_TRUE(f.sink.written.empty());
    ASSERT_EQ(f.buf.write_string(ok), 0);
    ASSERT_EQ(f.buf.end_message(), 0);
    EXPECT_EQ(payload_of(f.sink.written), concat({hex("ff ff"), Bytes(ok.begin(), ok.end())}));
}

// A fixed-width value goes whole into the next block when it does not fit;
// a string that does not fit first sends what is pending, and a long one
// then spans blocks.
TEST(FixedWidth, WrittenValuesNeverStraddleBlocks) {
    SinkFixture f;
    const Bytes fill = pattern(65241);
    const std::string s1(65240, 's'), s2(65535, 't');
    ASSERT_EQ(f.buf.write_bytes(fill.data(), fill.size()), 0);
    ASSERT_EQ(f.buf.write_u16(0x0102), 0);      // fits: 65243 bytes
    ASSERT_EQ(f.buf.write_u32(0x03040506), 0);  // does not: opens block 2
    ASSERT_EQ(f.buf.write_string(s1), 0);       // 2 + 65240 > 65240 left: block 3
    ASSERT_EQ(f.buf.write_string(s2), 0);       // blocks 4 and 5
    ASSERT_EQ(f.buf.end_message(), 0);
    std::vector<std::pair<uint8_t, size_t>> shape;
    for (const auto& b : split_blocks(f.sink.written)) shape.emplace_back(b.eom, b.payload.size());
    EXPECT_EQ(shape, (std::vector<std::pair<uint8_t, size_t>>{{0, 65243}, {0, 4}, {0, 65242}, {0, 65244}, {1, 293}}));
    const Bytes expected = concat({fill, hex("01 02 03 04 05 06 fe d8"), Bytes(s1.begin(), s1.end()), hex("ff ff"),
                                   Bytes(s2.begin(), s2.end())});
    EXPECT_EQ(payload_of(f.sink.written), expected);
}

// Every split of an 8-, 4- and 2-byte value over two received blocks.
TEST(FixedWidth, ReadValuesMayStraddleBlocks) {
    const Bytes bytes = hex("01 02 03 04 05 06 07 08");
    for (size_t k = 1; k < 8; ++k) {
        SCOPED_TRACE(k);
        const Bytes wire = concat({block(0, 0, Bytes(bytes.begin(), bytes.begin() + k)),
                                   block(1, 0, Bytes(bytes.begin() + k, bytes.end()))});
        SourceFixture a(wire), b(wire), c(wire);
        uint64_t v64 = 0;
        ASSERT_EQ(a.buf.read_u64(v64), 0);
        EXPECT_EQ(v64, 0x0102030405060708u);
        uint32_t v32 = 0;
        uint32_t next = 0;
        ASSERT_EQ(b.buf.read_u32(v32), 0);
        ASSERT_EQ(b.buf.read_u32(next), 0);
        EXPECT_EQ(v32, 0x01020304u);
        EXPECT_EQ(next, 0x05060708u);
        double d = 0;
        ASSERT_EQ(c.buf.read_f64(d), 0);
        EXPECT_EQ(std::bit_cast<uint64_t>(d), 0x0102030405060708u);
    }
    SourceFixture f(concat({block(0, 0, hex("ab")), block(1, 0, hex("cd"))}));
    uint16_t v16 = 0;
    ASSERT_EQ(f.buf.read_u16(v16), 0);
    EXPECT_EQ(v16, 0xabcd);
}

TEST(FixedWidth, ReadStringTakesAllBytesAcrossBlocks) {
    const Bytes text = pattern(40000);
    const Bytes body = concat({hex("9c 40"), text});
    const Bytes wire = concat({block(0, 0, Bytes(body.begin(), body.begin() + 30001)),
                               block(1, 0, Bytes(body.begin() + 30001, body.end()))});
    SourceFixture f(wire);
    std::string out = "left over";
    ASSERT_EQ(f.buf.read_string(out), 0);
    EXPECT_EQ(Bytes(out.begin(), out.end()), text);

    SourceFixture empty(block(1, 0, hex("00 00")));
    ASSERT_EQ(empty.buf.read_string(out), 0);
    EXPECT_TRUE(out.empty());

    SourceFixture cut(block(1, 0, hex("00 05 41 42")));
    EXPECT_EQ(cut.buf.read_string(out), -1);
}

TEST(FixedWidth, ReadStringIntoLeavesTooLongStringsUnread) {
    SourceFixture f(block(1, 0, concat({hex("00 0c"), Bytes(12, 'z'), hex("00 02 41 42 00 00")})));
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    size_t length = 99;
    EXPECT_EQ(f.buf.read_string_into(buffer, 10, length), 12);
    EXPECT_EQ(buffer[0], '#');
    Bytes rest(12);
    ASSERT_EQ(f.buf.read_bytes(rest.data(), rest.size()), 0);
    EXPECT_EQ(rest, Bytes(12, 'z'));
    ASSERT_EQ(f.buf.read_string_into(buffer, 2, length), 0);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::string(buffer, 3), "AB#");  // no terminator
    ASSERT_EQ(f.buf.read_string_into(buffer, 0, length), 0);
    EXPECT_EQ(length, 0u);
}
