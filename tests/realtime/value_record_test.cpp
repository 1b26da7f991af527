// Value records: decoding every point type in both time formats, the DX
// status rule, and the conversions of written times and values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "commands/zc_value_record.h"
#include "support/scripted_peer.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"

namespace {

// type runs over 0 to 4 in the cases (AX, DX, I2, I4, R8); as_double selects an 8-byte double time
// instead of a 4-byte integer time, and bytes is the whole encoded record.
struct RecordCase {
    const char* name;
    int type;
    bool as_double;
    Bytes bytes;
    double time;
    int16_t status;
    double value;
};

// Emits the IEEE-754 bits of d in big-endian order, most significant byte first, which matches the
// wire layout the decoder expects.
Bytes be64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    Bytes out;
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
}

TEST(RtValueRecord, DecodesEveryTypeInBothTimeFormats) {
    const Bytes t4 = {0x65, 0x53, 0xF1, 0x00};  // 1700000000
    const Bytes t8 = be64(1700000000.25);
    // In the DX rows the value byte's bit 0 replaces status bit 0: status bytes 12 35 with value
    // 00 give status 0x1234 and value 0, while 12 34 with value 03 give 0x1235 and value 1. The
    // last row's FF FF FF FE is sign-extended to time -2.
    const RecordCase cases[] = {
        {"AX int time", 0, false, concat({t4, {0x00, 0x40}, {0x41, 0x48, 0x00, 0x00}}), 1700000000, 0x40, 12.5},
        {"AX double time", 0, true, concat({t8, {0x00, 0x40}, {0xC1, 0x48, 0x00, 0x00}}), 1700000000.25, 0x40, -12.5},
        {"DX status bytes 12 35, value 00", 1, false, concat({t4, {0x12, 0x35, 0x00}}), 1700000000, 0x1234, 0},
        {"DX value bit sets status bit 0", 1, true, concat({t8, {0x12, 0x34, 0x03}}), 1700000000.25, 0x1235, 1},
        {"I2 negative", 2, false, concat({t4, {0x80, 0x00}, {0xFF, 0xFE}}), 1700000000, -32768, -2},
        {"I4", 3, true, concat({t8, {0x00, 0x01}, {0x80, 0x00, 0x00, 0x00}}), 1700000000.25, 1, -2147483648.0},
        {"R8", 4, false, concat({t4, {0x7F, 0xFF}, be64(-0.1)}), 1700000000, 32767, -0.1},
        {"negative 4-byte time widens", 4, false, concat({{0xFF, 0xFF, 0xFF, 0xFE}, {0, 0}, be64(1)}), -2, 0, 1},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The record size must equal the case's byte count, so both the size and the decoder agree
        // on where the record ends.
        ASSERT_EQ(c.bytes.size(), zc_value_record_size(c.type, c.as_double));
        ZCValueRecord r = zc_decode_value_record(c.bytes.data(), c.type, c.as_double);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.value, c.value);
        // The same through a buffer.
        Bytes wire = block(c.bytes);
        ZCByteStream stream(wire.data(), wire.size());
        ZCBuffer buffer(&stream, 0);
        ZCCursor in(buffer);
        ZCValueRecord b = zc_read_value_record(in, c.type, c.as_double);
        ASSERT_TRUE(in.ok());
        EXPECT_EQ(b.status, c.status);
        EXPECT_EQ(b.value, c.value);
        EXPECT_EQ(buffer.available(), 0u);
    }
}

// Types 5 through 15 have no layout: size 0, an all-zero record, and the cursor stays ok without
// consuming the 0xAA that follows.
TEST(RtValueRecord, UnknownTypesCarryNoBytes) {
    for (int type = 5; type <= 15; ++type) {
        EXPECT_EQ(zc_value_record_size(type, true), 0u);
        Bytes wire = block({0xAA});
        ZCByteStream stream(wire.data(), wire.size());
        ZCBuffer buffer(&stream, 0);
        ZCCursor in(buffer);
        ZCValueRecord r = zc_read_value_record(in, type, false);
        ASSERT_TRUE(in.ok());
        EXPECT_EQ(r.time, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value, 0);
        uint8_t next = 0;  // nothing consumed
        ASSERT_EQ(buffer.read_u8(next), 0);
        EXPECT_EQ(next, 0xAA);
    }
}

// zc_value_to_int truncates toward zero (3.99 to 3, -3.99 to -3), clamps to the int32 range, maps
// NaN to 0 and +infinity to INT32_MAX.
TEST(RtValueRecord, WrittenIntegersTruncateAndClamp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{3.0, 3},           {3.99, 3},          {-3.99, -3},
                 {1700000000.9, 1700000000}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
                 {nan, 0},           {INFINITY, 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(zc_value_to_int(c.in), c.out) << c.in;
}

}  // namespace
