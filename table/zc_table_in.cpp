// The sticky MessagePack reader of the table readers.
#include "table/zc_table_in.h"

#include <cstdlib>

namespace zc {

// Keeps only the first failure and turns a zero code into -1, so a failure never reads as ok. It
// returns false so callers can write `return fail(...)`.
bool ZCTableIn::fail(int code) {
    if (code_ == 0) code_ = code ? code : -1;
    return false;
}

int64_t ZCTableIn::mp_array() {
    int64_t n = 0;
    // Once the reader has failed, nothing is read and 0 comes back.
    if (ok() && in_.unpack_array(n) != 0) return fail(-1), 0;
    return n;
}

int64_t ZCTableIn::mp_map() {
    int64_t n = 0;
    if (ok() && in_.unpack_map(n) != 0) return fail(-1), 0;
    return n;
}

int64_t ZCTableIn::mp_int() {
    int64_t v = 0;
    if (!ok()) return 0;
    const int r = in_.unpack_int(v);
    // An unknown first byte comes back as the byte itself (positive).
    if (r != 0) return fail(r > 0 ? -1 : r), 0;
    return v;
}

bool ZCTableIn::mp_str_into(char* out, size_t capacity) {
    out[0] = 0;
    if (!ok()) return false;
    const int r = in_.unpack_string_into(out, capacity);
    // 1 is the too-long case: the reader stays ok and the caller decides.
    if (r == 1) return false;
    if (r != 0) return fail(r);
    return true;
}

char* ZCTableIn::mp_str_owned(size_t& length) {
    char* text = nullptr;
    length = 0;
    if (!ok()) return nullptr;
    if (int r = in_.unpack_string(text, length)) return fail(r), nullptr;
    return text;
}

uint32_t ZCTableIn::mp_bin_head() {
    uint32_t n = 0;
    if (ok()) {
        if (int r = in_.unpack_binary_length(n)) return fail(r), 0;
    }
    return n;
}

uint32_t ZCTableIn::mp_ext_head(int8_t& type) {
    uint32_t n = 0;
    type = 0;
    if (ok()) {
        if (int r = in_.unpack_ext_header(n, type)) return fail(r), 0;
    }
    return n;
}

TypedValue ZCTableIn::mp_value() {
    TypedValue v{};
    if (!ok()) return v;
    if (int r = in_.unpack_value(v)) {
        // The partly read value is released and an empty one returned, so the caller has nothing
        // to free.
        release_value(v);
        fail(r);
        return TypedValue{};
    }
    return v;
}

void ZCTableIn::skip_contents(const TypedValue& head, int depth) {
    if (head.type != VALUE_ARRAY && head.type != VALUE_MAP) return;
    if (depth > kMaxDepth) {
        fail(-1);
        return;
    }
    // A map head counts pairs, so a map of 3 means 6 values to skip; int64 holds the doubled
    // length.
    const int64_t items = head.type == VALUE_MAP ? 2 * int64_t{head.length} : head.length;
    for (int64_t i = 0; i < items && ok(); ++i) {
        TypedValue v = mp_value();
        skip_contents(v, depth + 1);
        release_value(v);
    }
}

void ZCTableIn::bytes(void* out, size_t length) {
    if (ok() && length) {
        if (int r = in_.read_bytes(out, length)) fail(r);
    }
}

uint32_t ZCTableIn::count(int64_t n, uint64_t cap) {
    if (!ok()) return 0;
    if (n < 0) return 0;
    // With n=5 and cap=4 the reader fails and returns 0; a negative n (nil) counts as none without
    // failing.
    if (static_cast<uint64_t>(n) > cap) return fail(-1), 0;
    return static_cast<uint32_t>(n);
}

void release_value(TypedValue& v) {
    // Only string and binary values own malloc'd bytes. The pointer is nulled so a second release
    // frees nothing.
    if (v.type == VALUE_STRING || v.type == VALUE_BINARY) std::free(v.payload.bytes);
    v.payload.bytes = nullptr;
}

}  // namespace zc
