// Value records: times, current-value records and written values.
#include "commands/zc_value_record.h"

#include <cmath>
#include <limits>

#include "transport/zc_bytes.h"

using zc_bytes::load16;
using zc_bytes::load32;

namespace {

// This is 18 bytes, enough for any known type's record, and it sizes the stack buffer in
// zc_read_value_record.
constexpr size_t kLargestRecord = 8 + 2 + 8;  // R8 with a double time

}  // namespace

size_t zc_point_value_width(int type) {
    switch (type) {
        case ZC_POINT_AX: return 4;
        case ZC_POINT_DX: return 1;
        case ZC_POINT_I2: return 2;
        case ZC_POINT_I4: return 4;
        case ZC_POINT_R8: return 8;
        default: return 0;
    }
}

double zc_decode_time(const uint8_t* p, bool as_double) {
    if (as_double) return zc_bytes::load_f64(p);
    // A 4-byte time is read as a signed count of seconds, so values with the top bit set become
    // negative.
    return static_cast<double>(static_cast<int32_t>(load32(p)));
}

double zc_decode_point_value(const uint8_t* p, int type) {
    switch (type) {
        case ZC_POINT_AX: return static_cast<double>(zc_bytes::load_f32(p));
        case ZC_POINT_DX: return static_cast<double>(p[0] & 1);
        case ZC_POINT_I2: return static_cast<double>(static_cast<int16_t>(load16(p)));
        case ZC_POINT_I4: return static_cast<double>(static_cast<int32_t>(load32(p)));
        case ZC_POINT_R8: return zc_bytes::load_f64(p);
        default: return 0;
    }
}

size_t zc_value_record_size(int type, bool as_double) {
    if (!zc_point_type_known(type)) return 0;
    // With a 4-byte time an AX record is 4+2+4 = 10 bytes; an R8 record with a double time is
    // 8+2+8 = 18.
    return zc_time_width(as_double) + 2 + zc_point_value_width(type);
}

ZCValueRecord zc_decode_value_record(const uint8_t* p, int type, bool as_double) {
    ZCValueRecord r;
    if (!zc_point_type_known(type)) return r;
    r.time = zc_decode_time(p, as_double);
    p += zc_time_width(as_double);
    if (type == ZC_POINT_DX) {
        // The point's bit travels in the value byte and stands in for bit 0
        // of the status word.
        const int bit = p[2] & 1;
        // Given status bytes 0x12 0x35 and value byte 0x00, the status becomes 0x1200 + 0x34 + 0 =
        // 0x1234 and the value becomes 0.
        r.status = static_cast<int16_t>((p[0] << 8) + (p[1] & 0xFE) + bit);
        r.value = bit;
        return r;
    }
    r.status = static_cast<int16_t>(load16(p));
    r.value = zc_decode_point_value(p + 2, type);
    return r;
}

ZCValueRecord zc_read_value_record(ZCCursor& in, int type, bool as_double) {
    // The buffer is zeroed first, so a failed cursor or an unknown type (size 0, nothing read)
    // decodes to zeros.
    uint8_t bytes[kLargestRecord] = {};
    in.bytes(bytes, zc_value_record_size(type, as_double));
    return zc_decode_value_record(bytes, type, as_double);
}

int32_t zc_value_to_int(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // Out-of-range values clamp instead of overflowing: 3e9 gives 2147483647, while -2.5 truncates
    // to -2 below.
    if (value <= kLow) return std::numeric_limits<int32_t>::min();
    if (value >= kHigh) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int zc_write_time(ZCBuffer& out, bool as_double, double t) {
    if (as_double) return out.write_f64(t);
    // Whole-second times use the same clamped integer, sent as its 32-bit pattern, so -1 goes out
    // as 0xFFFFFFFF.
    return out.write_u32(static_cast<uint32_t>(zc_value_to_int(t)));
}

int zc_write_point_value(ZCBuffer& out, int type, double value) {
    switch (type) {
        case ZC_POINT_AX: return out.write_f32(static_cast<float>(value));
        case ZC_POINT_DX: return out.write_u8(static_cast<uint8_t>(zc_value_to_int(value) & 1));
        // Only the low 16 bits survive: 70000 is sent as 70000 AND 0xFFFF = 4464.
        case ZC_POINT_I2: return out.write_u16(static_cast<uint16_t>(zc_value_to_int(value)));
        case ZC_POINT_I4: return out.write_u32(static_cast<uint32_t>(zc_value_to_int(value)));
        case ZC_POINT_R8: return out.write_f64(value);
        // An unknown type writes nothing to the buffer.
        default: return ZC_ERR_INVALID;
    }
}
