// ZCBuffer::unpack_value: any MessagePack item into a typed value. Integers
// keep the width of their form as the type code; strings, binary and
// extensions land in malloc blocks that the caller releases.
#include <bit>
#include <climits>
#include <cstdlib>

#include "transport/zc_buffer.h"

namespace {
bool is_int_form(uint8_t b) { return b <= 0x7f || b >= 0xe0 || (b >= 0xcc && b <= 0xd3); }
bool is_string_form(uint8_t b) { return (b & 0xe0) == 0xa0 || (b >= 0xd9 && b <= 0xdb); }
bool is_ext_form(uint8_t b) { return (b >= 0xc7 && b <= 0xc9) || (b >= 0xd4 && b <= 0xd8); }

// Fixints, cc and d0 are 8-bit; cd/d1 16-bit; ce/d2 32-bit; cf/d3 64-bit.
uint8_t int_type(uint8_t b) {
    if (b <= 0x7f || b >= 0xe0) return VALUE_INT8;
    return static_cast<uint8_t>(VALUE_INT8 + (b & 3));
}
}  // namespace

int ZCBuffer::unpack_bytes_value(uint32_t length, size_t extra, TypedValue& value) {
    // The record's length field is signed 32-bit; longer items cannot be held.
    if (length > static_cast<uint32_t>(INT32_MAX)) return -1;
    value.length = static_cast<int32_t>(length);
    if (length == 0 && extra == 0) return 0;  // empty binary: no block
    uint8_t* bytes = nullptr;
    int r = read_owned(length, extra, bytes);
    if (r != 0) return r;
    if (extra) bytes[length] = '\0';
    value.payload.bytes = bytes;
    return 0;
}

int ZCBuffer::unpack_value_from(uint8_t b, TypedValue& value) {
    uint32_t n = 0;
    int r = 0;
    if (is_int_form(b)) {
        value.type = int_type(b);
        return unpack_int_after(b, value.payload.integer);
    }
    if (is_string_form(b)) {
        value.type = VALUE_STRING;
        r = unpack_string_after(b, n);
        return r != 0 ? r : unpack_bytes_value(n, 1, value);
    }
    if (b >= 0xc4 && b <= 0xc6) {
        value.type = VALUE_BINARY;
        uint64_t len = 0;
        r = read_fixed(len, size_t{1} << (b - 0xc4));
        return r != 0 ? r : unpack_bytes_value(static_cast<uint32_t>(len), 0, value);
    }
    if (is_ext_form(b)) {
        int8_t ext = 0;
        value.type = VALUE_BINARY;
        r = unpack_ext_after(b, n, ext);
        value.subtype = static_cast<uint8_t>(ext);
        return r != 0 ? r : unpack_bytes_value(n, 0, value);
    }
    return unpack_scalar_or_head(b, value);
}

int ZCBuffer::unpack_scalar_or_head(uint8_t b, TypedValue& value) {
    uint64_t v = 0;
    int r = 0;
    if (b == 0xc0) return 0;
    if (b == 0xc1) return -1;
    if (b == 0xc2 || b == 0xc3) {
        value.type = VALUE_BOOL;
        value.payload.integer = b & 1;
    } else if (b == 0xca) {
        value.type = VALUE_FLOAT;
        r = read_fixed(v, 4);
        value.payload.real = std::bit_cast<float>(static_cast<uint32_t>(v));
    } else if (b == 0xcb) {
        value.type = VALUE_DOUBLE;
        r = read_fixed(v, 8);
        value.payload.real = std::bit_cast<double>(v);
    } else {
        const bool is_array = (b & 0xf0) == 0x90 || b == 0xdc || b == 0xdd;
        value.type = is_array ? VALUE_ARRAY : VALUE_MAP;
        if ((b & 0xe0) == 0x80) v = b & 0x0f;  // fixarray and fixmap
        else r = read_fixed(v, (b & 1) ? 4 : 2);  // dc/de 16-bit, dd/df 32-bit
        if (v > static_cast<uint64_t>(INT32_MAX)) return -1;
        value.length = static_cast<int32_t>(v);
    }
    return r;
}

int ZCBuffer::unpack_value(TypedValue& value) {
    value = TypedValue{};
    uint8_t b = 0;
    int r = next_byte(b);
    return r != 0 ? r : unpack_value_from(b, value);
}
