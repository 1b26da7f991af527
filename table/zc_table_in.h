// A MessagePack reader over a ZCBuffer with one sticky error: the first
// failure is kept and every later read yields zero or empty, so the table
// readers are written straight through and checked once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/zc_buffer.h"

namespace zc {

class ZCTableIn {
public:
    static constexpr int kMaxDepth = 16;  // nesting that skipping follows

    explicit ZCTableIn(ZCBuffer& in) : in_(in) {}

    bool ok() const { return code_ == 0; }
    int code() const { return code_; }
    // Records `code` unless a failure is recorded already; returns false.
    bool fail(int code);

    int64_t mp_array();
    int64_t mp_map();
    int64_t mp_int();
    // False for a string of `capacity` bytes or more (its bytes unread; the
    // reader stays ok: the caller decides) or on failure.
    bool mp_str_into(char* out, size_t capacity);
    char* mp_str_owned(size_t& length);
    uint32_t mp_bin_head();
    uint32_t mp_ext_head(int8_t& type);
    TypedValue mp_value();
    // Skips the elements an array or map head announced, following nesting
    // down to kMaxDepth (deeper fails with -1).
    void skip_contents(const TypedValue& head, int depth = 1);
    void bytes(void* out, size_t length);
    // A count `n` from the wire: itself when 0 <= n <= cap, else a failure
    // (-1) and 0.
    uint32_t count(int64_t n, uint64_t cap);
    // Bytes readable without another block read.
    size_t available() const { return in_.available(); }

private:
    ZCBuffer& in_;
    int code_ = 0;
};

// Releases the bytes of a value read by mp_value.
void release_value(TypedValue& v);

}  // namespace zc
