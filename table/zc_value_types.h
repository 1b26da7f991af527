// Type codes of the table protocol and the shape of one column's cell.
//
// A cell is seen here as plain bytes in its stored form: fixed-width values
// big-endian, an integer's mask after its value, a fixed string's bytes plus
// one terminating zero, a variant's tag byte before the stored form of the
// tagged type. The table code owns the memory; these helpers only say how
// wide things are and move numbers in and out of big-endian bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "zcapi4.h"

namespace zc {

// What the conversions need to know about a column.
struct ZCColumnShape {
    uint8_t type = VALUE_NULL;  // VALUE_* code
    uint32_t length = 0;        // declared length; 0 for variable-width columns
    bool mask = false;          // integer column carrying a mask after its value
};

// Width of the stored form of a number type (bool .. datetime), else 0.
constexpr size_t value_width(int type) {
    switch (type) {
    case VALUE_BOOL:
    case VALUE_INT8: return 1;
    case VALUE_INT16: return 2;
    case VALUE_INT32:
    case VALUE_FLOAT: return 4;
    case VALUE_INT64:
    case VALUE_DOUBLE:
    case VALUE_DATETIME: return 8;
    default: return 0;
    }
}

constexpr bool is_integer_type(int type) { return type >= VALUE_INT8 && type <= VALUE_INT64; }
constexpr bool is_floating_type(int type) { return type >= VALUE_FLOAT && type <= VALUE_DATETIME; }
constexpr bool is_bytes_type(int type) { return type == VALUE_STRING || type == VALUE_BINARY; }

// The column description a table records for (type, length, mask): numbers
// get their natural width whatever length was asked for, strings and binary
// of 1..255 bytes are fixed, everything else is variable; only integer
// columns keep a mask.
ZCColumnShape make_column_shape(int type, int length, bool mask);

// True when the column's value lives in a cell of its own.
bool is_variable(const ZCColumnShape& col);

// Bytes a fixed-width column takes in a row: the value, doubled for a mask,
// plus one terminating zero for a string. 0 for variable columns.
size_t fixed_cell_width(const ZCColumnShape& col);

// Big-endian helpers over the low `width` bytes (1, 2, 4 or 8).
inline void put_be(uint8_t* out, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

inline uint64_t get_be(const uint8_t* in, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v = (v << 8) | in[i];
    return v;
}

// Signed big-endian integer of 1, 2, 4 or 8 bytes, sign-extended.
inline int64_t get_be_signed(const uint8_t* in, size_t width) {
    const uint64_t v = get_be(in, width);
    if (width >= 8) return static_cast<int64_t>(v);
    const uint64_t sign = uint64_t{1} << (8 * width - 1);
    return static_cast<int64_t>((v ^ sign) - sign);
}

inline void put_be_float(uint8_t* out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put_be(out, bits, 4);
}

inline void put_be_double(uint8_t* out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put_be(out, bits, 8);
}

inline float get_be_float(const uint8_t* in) {
    const auto bits = static_cast<uint32_t>(get_be(in, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline double get_be_double(const uint8_t* in) {
    const uint64_t bits = get_be(in, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Floating to integer the way the stored forms want it: truncated toward
// zero inside the target's range; outside it (and for NaN) the most negative
// value, the bit pattern 0x80000000 / 0x8000000000000000.
inline int32_t truncate_to_int32(double x) {
    if (x >= -2147483648.0 && x < 2147483648.0) return static_cast<int32_t>(x);
    return INT32_MIN;
}

inline int64_t truncate_to_int64(double x) {
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<int64_t>(x);
    return INT64_MIN;
}

// A cell seen with its type resolved: a variant's tag becomes the type and
// the bytes after it the stored form; other cells keep the declared type.
// The bytes are the value alone: a mask and a fixed string's terminating
// zero are cut off, so their count is the value's length (the declared
// length of a fixed column, the cell length of a variable one, without the
// tag of a variant).
struct ZCTypedBytes {
    int type = VALUE_NULL;
    std::span<const uint8_t> bytes;
};

ZCTypedBytes resolve_cell(const ZCColumnShape& col, std::span<const uint8_t> cell);

}  // namespace zc
