// ZCBuffer, MessagePack writer: always the shortest form. A head's first byte
// and its fixed-width part are placed separately, so the first byte may end
// one block and the rest open the next; payload bytes go through write_bytes.
#include <bit>
#include <cstring>

#include "transport/zc_buffer.h"

namespace {
// These values index kForms, so their order must match its rows.
enum LengthKind { kString = 0, kBinary = 1, kArray = 2, kMap = 3 };

// Per kind: the largest count + 1 of the one-byte form (0: none), and the
// first bytes of the one-byte, 8-bit, 16-bit and 32-bit forms (0: none).
struct LengthForms {
    // Counts below fix_limit use the single byte fix|n. For example, a string of 5 bytes becomes
    // 0xa5.
    uint32_t fix_limit;
    uint8_t fix, b8, b16, b32;
};
// Binary has no one-byte form, since n < 0 never holds. Arrays and maps have no 8-bit form, since
// a zero b8 is skipped.
constexpr LengthForms kForms[] = {
    {32, 0xa0, 0xd9, 0xda, 0xdb},
    {0, 0x00, 0xc4, 0xc5, 0xc6},
    {16, 0x90, 0x00, 0xdc, 0xdd},
    {16, 0x80, 0x00, 0xde, 0xdf},
};
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
}  // namespace

// The fast path needs width+1 free bytes. Otherwise the first byte may end the current block and
// the fixed part open the next. For example, with 2 bytes left and width 4, 0xce is written and
// the block is sent before the 4 bytes.
int ZCBuffer::pack_head(uint8_t first, uint64_t v, size_t width) {
    if (static_cast<size_t>(wlimit_ - wpos_) > width) {
        *wpos_++ = first;
        put_be(v, width);
        return 0;
    }
    int r = ensure_space(1);
    if (r != 0) return r;
    *wpos_++ = first;
    return write_fixed(v, width);
}

int ZCBuffer::pack_length_head(int kind, uint64_t n) {
    const LengthForms& f = kForms[kind];
    // A string of 40 gives 0xd9 0x28. An array of 20 gives 0xdc 0x00 0x14.
    if (n < f.fix_limit) return pack_head(static_cast<uint8_t>(f.fix | n), 0, 0);
    if (f.b8 && n < 0x100) return pack_head(f.b8, n, 1);
    if (n < 0x10000) return pack_head(f.b16, n, 2);
    // Counts above 32 bits return -1 with nothing written.
    if (n <= kMax32) return pack_head(f.b32, n, 4);
    return -1;
}

int ZCBuffer::pack_nil() { return pack_head(0xc0, 0, 0); }
int ZCBuffer::pack_bool(bool v) { return pack_head(v ? 0xc3 : 0xc2, 0, 0); }
int ZCBuffer::pack_int8(int8_t v) { return pack_int64(v); }
int ZCBuffer::pack_int16(int16_t v) { return pack_int64(v); }
int ZCBuffer::pack_int32(int32_t v) { return pack_int64(v); }

int ZCBuffer::pack_int64(int64_t v) {
    // Non-negative values use the unsigned forms, so 200 packs as 0xcc 0xc8.
    if (v >= 0) return pack_uint64(static_cast<uint64_t>(v));
    uint64_t bits = static_cast<uint64_t>(v);
    // The low bytes of the two's complement are written. For example, -1 gives 0xff and -33 gives
    // 0xd0 0xdf.
    if (v >= -32) return pack_head(static_cast<uint8_t>(bits), 0, 0);
    if (v >= INT8_MIN) return pack_head(0xd0, bits, 1);
    if (v >= INT16_MIN) return pack_head(0xd1, bits, 2);
    if (v >= INT32_MIN) return pack_head(0xd2, bits, 4);
    return pack_head(0xd3, bits, 8);
}

int ZCBuffer::pack_uint64(uint64_t v) {
    if (v < 0x80) return pack_head(static_cast<uint8_t>(v), 0, 0);
    if (v < 0x100) return pack_head(0xcc, v, 1);
    if (v < 0x10000) return pack_head(0xcd, v, 2);
    if (v <= kMax32) return pack_head(0xce, v, 4);
    return pack_head(0xcf, v, 8);
}

int ZCBuffer::pack_float(float v) { return pack_head(0xca, std::bit_cast<uint32_t>(v), 4); }
int ZCBuffer::pack_double(double v) { return pack_head(0xcb, std::bit_cast<uint64_t>(v), 8); }

int ZCBuffer::pack_string(std::string_view s) { return pack_string(s.data(), s.size()); }

int ZCBuffer::pack_string(const char* text) { return pack_string(text, text ? std::strlen(text) : 0); }

int ZCBuffer::pack_string(const char* data, size_t length) {
    // A null pointer with length 0 packs an empty string.
    if (!data && length > 0) return -1;
    int r = pack_length_head(kString, length);
    return r != 0 ? r : write_bytes(data, length);
}

int ZCBuffer::pack_binary(const void* data, size_t length) {
    if (!data && length > 0) return -1;
    int r = pack_length_head(kBinary, length);
    return r != 0 ? r : write_bytes(data, length);
}

int ZCBuffer::pack_array(uint32_t count) { return pack_length_head(kArray, count); }
int ZCBuffer::pack_map(uint32_t count) { return pack_length_head(kMap, count); }

// The fixext forms are never written; the type byte travels with the length.
int ZCBuffer::pack_ext(uint32_t length, int8_t type) {
    // The length precedes the type byte. For example, length 300 and type 5 give 0xc8 0x01 0x2c
    // 0x05.
    uint64_t tail = (static_cast<uint64_t>(length) << 8) | static_cast<uint8_t>(type);
    if (length < 0x100) return pack_head(0xc7, tail, 2);
    if (length < 0x10000) return pack_head(0xc8, tail, 3);
    return pack_head(0xc9, tail, 5);
}

int ZCBuffer::pack_value(const TypedValue& value) {
    // The integer member is read for every type, but only the bool and integer cases use it.
    const int64_t i = value.payload.integer;
    switch (value.type) {
    case VALUE_NULL: return pack_nil();
    case VALUE_BOOL: return pack_bool(i != 0);
    case VALUE_INT8: return pack_int8(static_cast<int8_t>(i));
    case VALUE_INT16: return pack_int16(static_cast<int16_t>(i));
    case VALUE_INT32: return pack_int32(static_cast<int32_t>(i));
    case VALUE_INT64: return pack_int64(i);
    case VALUE_FLOAT: return pack_float(static_cast<float>(value.payload.real));
    case VALUE_DOUBLE:
    // Datetimes travel as MessagePack doubles.
    case VALUE_DATETIME: return pack_double(value.payload.real);
    // The string is packed up to its first zero byte, and a null pointer packs "".
    case VALUE_STRING: return pack_string(static_cast<const char*>(value.payload.bytes));
    case VALUE_BINARY:
    case VALUE_VARIANT:
        // A negative length is refused before anything is written.
        if (value.length < 0) return -1;
        return pack_binary(value.payload.bytes, static_cast<size_t>(value.length));
    default: return -1;
    }
}
