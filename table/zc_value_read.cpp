// Reading a cell as integer, double, text or type code.
#include "table/zc_value_read.h"

#include <algorithm>
#include <string_view>

#include "table/zc_value_text.h"

namespace zc {
namespace {

std::string_view as_text(std::span<const uint8_t> b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// The stored number of a number type; 0 when the bytes are too few (a
// malformed variant from the wire must not be read past its end).
int64_t stored_int(int type, std::span<const uint8_t> b) {
    // A width of 0 marks a type with no stored number. A bool reads only bit 0 of its byte.
    const size_t w = value_width(type);
    if (b.size() < w || w == 0) return 0;
    if (type == VALUE_BOOL) return b[0] & 1;
    return get_be_signed(b.data(), w);
}

double stored_floating(int type, std::span<const uint8_t> b) {
    if (type == VALUE_FLOAT) return b.size() >= 4 ? static_cast<double>(get_be_float(b.data())) : 0.0;
    return b.size() >= 8 ? get_be_double(b.data()) : 0.0;
}

// Only integer widths are decoded; a 3-byte value reads as 0.
int64_t binary_int(std::span<const uint8_t> b) {
    const size_t n = b.size();
    return (n == 1 || n == 2 || n == 4 || n == 8) ? get_be_signed(b.data(), n) : 0;
}

double binary_double(std::span<const uint8_t> b) {
    if (b.size() == 4) return static_cast<double>(get_be_float(b.data()));
    if (b.size() == 8) return get_be_double(b.data());
    // Short binaries are taken as integers, because 1 and 2 bytes hold no floating form.
    if (b.size() == 1 || b.size() == 2) return static_cast<double>(get_be_signed(b.data(), b.size()));
    return 0.0;
}

}  // namespace

int64_t read_int(const ZCColumnShape& col, std::span<const uint8_t> cell) {
    // resolve_cell gives the effective type and bytes; for a variant this is the tag's type and
    // the bytes after it. That type, not the column's, chooses the branch.
    const ZCTypedBytes v = resolve_cell(col, cell);
    if (v.type == VALUE_BOOL || is_integer_type(v.type)) return stored_int(v.type, v.bytes);
    if (is_floating_type(v.type)) return truncate_to_int64(stored_floating(v.type, v.bytes));
    if (v.type == VALUE_STRING) return parse_int(as_text(v.bytes));
    if (v.type == VALUE_BINARY) return binary_int(v.bytes);
    return 0;
}

double read_double(const ZCColumnShape& col, std::span<const uint8_t> cell) {
    const ZCTypedBytes v = resolve_cell(col, cell);
    if (v.type == VALUE_BOOL || is_integer_type(v.type)) return static_cast<double>(stored_int(v.type, v.bytes));
    if (is_floating_type(v.type)) return stored_floating(v.type, v.bytes);
    if (v.type == VALUE_STRING) return parse_double(as_text(v.bytes));
    if (v.type == VALUE_BINARY) return binary_double(v.bytes);
    return 0.0;
}

std::optional<std::string> read_text(const ZCColumnShape& col, std::span<const uint8_t> cell, bool present) {
    if (!present) return std::nullopt;
    const ZCTypedBytes v = resolve_cell(col, cell);
    // Bools and integers become decimal text of their value, a bool as 0 or 1.
    if (v.type == VALUE_BOOL || is_integer_type(v.type)) return format_int(stored_int(v.type, v.bytes));
    if (v.type == VALUE_FLOAT) return format_float(static_cast<float>(stored_floating(v.type, v.bytes)));
    if (is_floating_type(v.type)) return format_double(stored_floating(v.type, v.bytes));
    if (v.type == VALUE_STRING) {
        // Stops at the first zero, so a fixed string's padding and terminator are left out.
        const auto end = std::find(v.bytes.begin(), v.bytes.end(), uint8_t{0});
        return std::string(v.bytes.begin(), end);
    }
    if (v.type == VALUE_BINARY) {
        // An empty binary counts as no text, not as "0x".
        if (v.bytes.empty()) return std::nullopt;
        return format_hex_bytes(v.bytes);
    }
    // Any other type reads as an empty string, not as absent.
    return std::string();
}

int value_type(const ZCColumnShape& col, std::span<const uint8_t> cell, bool present) {
    if (!present || cell.empty()) return VALUE_NULL;
    // For a variant the first byte is the tag and is returned as the type.
    if (col.type == VALUE_VARIANT) return cell[0];
    return col.type;
}

}  // namespace zc
