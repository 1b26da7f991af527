// Reading a cell as a TypedValue record.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "table/zc_value_read.h"

namespace zc {
namespace {

// The arena when one is given, else malloc. A null from either means out of memory.
void* take(ZCValueAlloc* mem, size_t n) { return mem ? mem->alloc(n) : std::malloc(n); }

// A copy of the bytes with a zero byte after them; null when memory runs out.
void* copy_bytes(ZCValueAlloc* mem, std::span<const uint8_t> b) {
    // One extra byte holds the terminator, so an empty span still yields a one-byte zero string.
    auto* out = static_cast<uint8_t*>(take(mem, b.size() + 1));
    if (!out) return nullptr;
    if (!b.empty()) std::memcpy(out, b.data(), b.size());
    out[b.size()] = 0;
    return out;
}

}  // namespace

TypedValue* read_value(const ZCColumnShape& col, std::span<const uint8_t> cell, bool present, ZCValueAlloc* mem) {
    auto* tv = static_cast<TypedValue*>(take(mem, sizeof(TypedValue)));
    if (!tv) return nullptr;
    // Zeroed first, so an absent cell returns type 0, length 0 and a null payload.
    std::memset(tv, 0, sizeof *tv);
    if (!present) return tv;
    const ZCTypedBytes v = resolve_cell(col, cell);
    tv->type = static_cast<uint8_t>(v.type);
    // Clamped to int32 range, and the copy below takes only that many bytes, so length and payload
    // agree.
    const auto len = static_cast<int32_t>(std::min<size_t>(v.bytes.size(), std::numeric_limits<int32_t>::max()));
    if (v.type == VALUE_BOOL || is_integer_type(v.type)) {
        tv->length = len;
        // The number is read again through read_int and read_double with the original column and
        // cell, so the conversions are the same as those functions'.
        tv->payload.integer = read_int(col, cell);
    } else if (is_floating_type(v.type)) {
        tv->length = len;
        tv->payload.real = read_double(col, cell);
    } else if (v.type >= VALUE_STRING && v.type <= VALUE_VARIANT) {
        tv->length = len;
        tv->payload.bytes = copy_bytes(mem, v.bytes.first(static_cast<size_t>(len)));
        if (!tv->payload.bytes) {
            // A malloc'd record is freed; an arena record is left to the arena.
            if (!mem) std::free(tv);
            return nullptr;
        }
        // A binary's subtype is its first byte, which also stays in the payload.
        if (v.type == VALUE_BINARY && len > 0) tv->subtype = v.bytes[0];
    }
    return tv;
}

}  // namespace zc
