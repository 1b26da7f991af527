// Storing text, raw bytes and TypedValue records into a cell.
#include <cstring>
#include <string_view>

#include "table/zc_value_store.h"
#include "table/zc_value_text.h"

namespace zc {
namespace {

using store_detail::assign;
using store_detail::fits;

// The span views the same characters as unsigned bytes without copying, so it is only valid while
// `s` is.
std::span<const uint8_t> as_bytes(const char* s, size_t n) { return {reinterpret_cast<const uint8_t*>(s), n}; }

// Binary from text: "0x" digit pairs, or the text's own bytes.
StoreOutcome text_into_binary(const ZCColumnShape& col, ZCCellOut out, std::string_view s) {
    // Declared outside the branch so the decoded bytes outlive it while `bytes` still points into
    // them.
    std::vector<uint8_t> hex;
    std::span<const uint8_t> bytes = as_bytes(s.data(), s.size());
    // A "0x" text is decoded in pairs, e.g. "0xA1B2" gives the two bytes 0xA1 and 0xB2 and a bare
    // "0x" gives none; any other text is stored as its own bytes.
    if (has_hex_prefix(s)) {
        hex = decode_hex_text(s);
        bytes = hex;
    }
    // A variable binary cell takes the bytes with no tag; only a variant cell carries one.
    if (is_variable(col)) return assign(*out.var, {}, bytes);
    // A hex text shorter than the column zero-fills the rest, as raw text does:
    // the stored value then never depends on what the cell held before.
    store_detail::place_fixed_bytes(col, out.fixed, bytes);
    return StoreOutcome::Stored;
}

// Only reached for a variant column, which is always variable, so `out.var` is the target once
// store_text has passed fits().
StoreOutcome text_into_variant(ZCCellOut out, std::string_view s) {
    if (has_hex_prefix(s)) {
        // The tag lives on the stack, so the one-byte head span is valid only for the duration of
        // the assign call.
        const uint8_t tag = VALUE_BINARY;
        const std::vector<uint8_t> hex = decode_hex_text(s);
        return assign(*out.var, {&tag, 1}, hex);
    }
    const uint8_t tag = VALUE_STRING;
    return assign(*out.var, {&tag, 1}, as_bytes(s.data(), s.size()));
}

}  // namespace

// A null text clears before fits() is checked; n < 0 measures the text with strlen.
StoreOutcome store_text(const ZCColumnShape& col, ZCCellOut out, const char* s, int64_t n) {
    if (!s) return clear_value(col, out);
    if (!fits(col, out)) return StoreOutcome::Unchanged;
    const std::string_view text(s, n < 0 ? std::strlen(s) : static_cast<size_t>(n));
    // Number columns parse the text, e.g. "12abc" into int32 stores 12 because strtoll stops at
    // the first non-digit; the null mask pointer leaves the mask bytes as they were.
    if (col.type == VALUE_BOOL || is_integer_type(col.type))
        return store_detail::store_integer(col, out, parse_int(text), col.type, nullptr);
    // A "0x" text goes through the integer parser here, so "0x10" stores 16.0.
    if (is_floating_type(col.type)) return store_floating(col, out, parse_double(text), col.type);
    if (col.type == VALUE_STRING) return store_detail::place_text(col, out, as_bytes(text.data(), text.size()));
    if (col.type == VALUE_BINARY) return text_into_binary(col, out, text);
    if (col.type == VALUE_VARIANT) return text_into_variant(out, text);
    // A column type none of the branches above handle keeps its bytes.
    return StoreOutcome::Unchanged;
}

// A null pointer clears even with a negative count, since that test comes first.
StoreOutcome store_bytes(const ZCColumnShape& col, ZCCellOut out, const void* data, int64_t n) {
    if (!data) return clear_value(col, out);
    if (n < 0 || !fits(col, out)) return StoreOutcome::Unchanged;
    const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<size_t>(n));
    if (is_variable(col)) {
        const uint8_t tag = VALUE_BINARY;
        // Raw bytes in a variant are tagged binary, so they read back as binary whatever they
        // hold.
        if (col.type == VALUE_VARIANT) return assign(*out.var, {&tag, 1}, bytes);
        return assign(*out.var, {}, bytes);
    }
    // A fixed number column takes the bytes only when the count equals its width: 4 bytes into an
    // int32 column are copied, 3 are dropped, and both return Stored.
    if (is_bytes_type(col.type)) {
        store_detail::place_fixed_bytes(col, out.fixed, bytes);
    } else if (bytes.size() == value_width(col.type)) {
        // The big-endian stored form itself; the mask (if any) is left alone.
        std::memmove(out.fixed.data(), bytes.data(), bytes.size());
    }
    return StoreOutcome::Stored;
}

// The range tests rely on the numeric order of the type codes, so each `<=` only catches what the
// earlier branches let through.
StoreOutcome store_value(const ZCColumnShape& col, ZCCellOut out, const TypedValue* v) {
    if (!v || v->type == VALUE_NULL) return clear_value(col, out);
    if (v->type <= VALUE_INT64) return store_int(col, out, v->payload.integer, v->type, -1);
    if (v->type <= VALUE_DATETIME) return store_floating(col, out, v->payload.real, v->type);
    // The record's length is passed as the text length, so a negative one makes store_text use
    // strlen.
    if (v->type == VALUE_STRING) return store_text(col, out, static_cast<const char*>(v->payload.bytes), v->length);
    if (v->type <= VALUE_VARIANT) return store_bytes(col, out, v->payload.bytes, v->length);
    return StoreOutcome::Unchanged;
}

}  // namespace zc
