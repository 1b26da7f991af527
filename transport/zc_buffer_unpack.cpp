// ZCBuffer's MessagePack readers: each reads one item through a ZCCursor
// over this buffer (which knows no message bounds here) and turns the
// cursor's error into the buffer's codes: the block reader's code, or -1.
#include "transport/zc_buffer.h"
#include "transport/zc_cursor.h"

namespace {
int code_of(const ZCCursor& in) { return in.result(ZCReadScope::kBlock); }
}  // namespace

int ZCBuffer::unpack_array(int64_t& count) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    int64_t n = in.mp_array();
    if (in.ok()) count = n;
    return code_of(in);
}

int ZCBuffer::unpack_map(int64_t& count) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    int64_t n = in.mp_map();
    if (in.ok()) count = n;
    return code_of(in);
}

int ZCBuffer::unpack_binary_length(uint32_t& length) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    uint32_t n = in.mp_bin_head();
    if (in.ok()) length = n;
    return code_of(in);
}

int ZCBuffer::unpack_ext_header(uint32_t& length, int8_t& type) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    int8_t t = 0;
    uint32_t n = in.mp_ext_head(t);
    if (in.ok()) {
        length = n;
        type = t;
    }
    return code_of(in);
}

// A first byte of no integer form is returned itself.
int ZCBuffer::unpack_int(int64_t& value) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    int64_t v = in.mp_int();
    if (in.ok()) value = v;
    if (in.error() == ZCReadError::kBadData) return in.block_code();
    return code_of(in);
}

int ZCBuffer::unpack_nil() {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    uint8_t b = in.u8();
    if (!in.ok()) return code_of(in);
    return b == 0xc0 ? 0 : -1;
}

int ZCBuffer::unpack_string_into(char* buffer, size_t capacity) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    if (in.mp_str_into(buffer, capacity)) return 0;
    return in.ok() ? 1 : code_of(in);
}

int ZCBuffer::unpack_string(char*& text, size_t& length) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    text = in.mp_str_owned(length);
    return code_of(in);
}

int ZCBuffer::unpack_value(TypedValue& value) {
    ZCCursor in(*this, ZCCursor::Bounds::kStream);
    value = in.mp_value();
    return code_of(in);
}
