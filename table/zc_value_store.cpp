// Storing integers and floating values into a cell.
#include "table/zc_value_store.h"

#include <string>

#include "table/zc_value_text.h"

namespace zc {
namespace {

using store_detail::assign;
using store_detail::fits;
using store_detail::place_text;

std::span<const uint8_t> text_bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The value's w bytes come first, then, for a masked column with a mask given, the mask in the
// next w bytes. Without a mask pointer the mask bytes keep their old content.
StoreOutcome int_into_fixed_int(const ZCColumnShape& col, uint8_t* f, int64_t v, const int64_t* mask) {
    const size_t w = value_width(col.type);
    put_be(f, static_cast<uint64_t>(v), w);
    if (col.mask && mask) put_be(f + w, static_cast<uint64_t>(*mask), w);
    return StoreOutcome::Stored;
}

// A fixed binary column takes an integer only at a width integers have.
StoreOutcome int_into_binary(const ZCColumnShape& col, ZCCellOut out, int64_t v, int kind) {
    uint8_t b[8];
    if (is_variable(col)) {
        const size_t w = kind == VALUE_INT64 ? 8 : 4;
        put_be(b, static_cast<uint64_t>(v), w);
        return assign(*out.var, {}, {b, w});
    }
    const size_t n = col.length;
    if (n != 1 && n != 2 && n != 4 && n != 8) return StoreOutcome::Unchanged;
    put_be(out.fixed.data(), static_cast<uint64_t>(v), n);
    return StoreOutcome::Stored;
}

StoreOutcome int_into_variant(ZCCellOut out, int64_t v, int kind) {
    // Only the kinds from VALUE_BOOL to VALUE_INT64 become tags; other kinds leave the cell
    // Unchanged.
    if (kind < VALUE_BOOL || kind > VALUE_INT64) return StoreOutcome::Unchanged;
    const uint8_t tag = static_cast<uint8_t>(kind);
    const size_t w = value_width(kind);
    uint8_t b[8];
    if (w > sizeof b) return StoreOutcome::Unchanged;
    // The variant is one tag byte followed by the value at its type's width; a bool keeps only bit
    // 0.
    put_be(b, static_cast<uint64_t>(kind == VALUE_BOOL ? (v & 1) : v), w);
    return assign(*out.var, {&tag, 1}, {b, w});
}

// A variable binary gets a 4-byte float for a FLOAT kind, else an 8-byte double. A fixed binary
// picks its form by length: 1 or 2 bytes take the value truncated to int32, 4 a float, 8 a double,
// and any other length is left Unchanged.
StoreOutcome floating_into_binary(const ZCColumnShape& col, ZCCellOut out, double x, int kind) {
    uint8_t b[8];
    if (is_variable(col)) {
        if (kind == VALUE_FLOAT) put_be_float(b, static_cast<float>(x));
        else put_be_double(b, x);
        return assign(*out.var, {}, {b, kind == VALUE_FLOAT ? 4u : 8u});
    }
    uint8_t* f = out.fixed.data();
    switch (col.length) {
    case 1:
    case 2: put_be(f, static_cast<uint32_t>(truncate_to_int32(x)), col.length); break;
    case 4: put_be_float(f, static_cast<float>(x)); break;
    case 8: put_be_double(f, x); break;
    default: return StoreOutcome::Unchanged;
    }
    return StoreOutcome::Stored;
}

StoreOutcome floating_into_variant(ZCCellOut out, double x, int kind) {
    uint8_t b[8];
    // Only FLOAT stays single precision; every other kind is tagged and stored as a double.
    const uint8_t tag = kind == VALUE_FLOAT ? VALUE_FLOAT : VALUE_DOUBLE;
    if (tag == VALUE_FLOAT) put_be_float(b, static_cast<float>(x));
    else put_be_double(b, x);
    return assign(*out.var, {&tag, 1}, {b, value_width(tag)});
}

}  // namespace

StoreOutcome store_detail::store_integer(const ZCColumnShape& col, ZCCellOut out, int64_t v, int kind,
                                         const int64_t* mask) {
    // The fit check comes first; f is used only in the fixed-column cases.
    if (!fits(col, out)) return StoreOutcome::Unchanged;
    uint8_t* f = out.fixed.data();
    switch (col.type) {
    case VALUE_BOOL: f[0] = static_cast<uint8_t>(v & 1); return StoreOutcome::Stored;
    case VALUE_INT8:
    case VALUE_INT16:
    case VALUE_INT32:
    case VALUE_INT64: return int_into_fixed_int(col, f, v, mask);
    case VALUE_FLOAT: put_be_float(f, static_cast<float>(v)); return StoreOutcome::Stored;
    case VALUE_DOUBLE:
    // A datetime column stores the integer as a double, the same as a double column.
    case VALUE_DATETIME: put_be_double(f, static_cast<double>(v)); return StoreOutcome::Stored;
    // A string column receives the integer's decimal text, fixed-width cut and padded by
    // place_text.
    case VALUE_STRING: return place_text(col, out, text_bytes(format_int(v)));
    case VALUE_BINARY: return int_into_binary(col, out, v, kind);
    case VALUE_VARIANT: return int_into_variant(out, v, kind);
    default: return StoreOutcome::Unchanged;
    }
}

StoreOutcome store_int(const ZCColumnShape& col, ZCCellOut out, int64_t v, int kind, int64_t mask) {
    // Passing the mask's address means a masked column always gets its mask written here.
    return store_detail::store_integer(col, out, v, kind, &mask);
}

StoreOutcome store_floating(const ZCColumnShape& col, ZCCellOut out, double x, int kind) {
    if (!fits(col, out)) return StoreOutcome::Unchanged;
    uint8_t* f = out.fixed.data();
    // One int32 truncation serves bool and the 8/16/32-bit columns, which take its low bytes;
    // INT64 truncates separately to keep the full range.
    const int32_t i = truncate_to_int32(x);
    switch (col.type) {
    case VALUE_BOOL: f[0] = static_cast<uint8_t>(i & 1); return StoreOutcome::Stored;
    case VALUE_INT8:
    case VALUE_INT16:
    case VALUE_INT32: put_be(f, static_cast<uint32_t>(i), value_width(col.type)); return StoreOutcome::Stored;
    case VALUE_INT64: put_be(f, static_cast<uint64_t>(truncate_to_int64(x)), 8); return StoreOutcome::Stored;
    case VALUE_FLOAT: put_be_float(f, static_cast<float>(x)); return StoreOutcome::Stored;
    case VALUE_DOUBLE:
    case VALUE_DATETIME: put_be_double(f, x); return StoreOutcome::Stored;
    // Floats as well as doubles are formatted as double text here.
    case VALUE_STRING: return place_text(col, out, text_bytes(format_double(x)));
    case VALUE_BINARY: return floating_into_binary(col, out, x, kind);
    case VALUE_VARIANT: return floating_into_variant(out, x, kind);
    default: return StoreOutcome::Unchanged;
    }
}

}  // namespace zc
