// ZCCursor, MessagePack items: every form is accepted. A length from the wire
// never sizes an allocation before it has been checked against what can
// still arrive; in a stream without that bound the block grows as the bytes
// arrive, so a length the data does not back costs no more than about twice
// what came.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "transport/zc_cursor.h"

namespace {
// The single byte MessagePack uses for nil; string and binary heads read it as length 0, count
// heads as -1, and mp_value as an empty value.
constexpr uint8_t kNil = 0xc0;

bool is_int_form(uint8_t b) { return b <= 0x7f || b >= 0xe0 || (b >= 0xcc && b <= 0xd3); }
bool is_string_form(uint8_t b) { return (b & 0xe0) == 0xa0 || (b >= 0xd9 && b <= 0xdb); }
bool is_bin_form(uint8_t b) { return b >= 0xc4 && b <= 0xc6; }
bool is_ext_form(uint8_t b) { return (b >= 0xc7 && b <= 0xc9) || (b >= 0xd4 && b <= 0xd8); }
bool is_array_form(uint8_t b) { return (b & 0xf0) == 0x90 || b == 0xdc || b == 0xdd; }
bool is_map_form(uint8_t b) { return (b & 0xf0) == 0x80 || b == 0xde || b == 0xdf; }

// Fixints, cc and d0 are 8-bit; cd/d1 16-bit; ce/d2 32-bit; cf/d3 64-bit.
uint8_t int_type(uint8_t b) {
    if (b <= 0x7f || b >= 0xe0) return VALUE_INT8;
    // The low two bits give the width step: cc and d0 end in 0, cf and d3 in 3, so ce yields
    // VALUE_INT8 + 2, the 32-bit code.
    return static_cast<uint8_t>(VALUE_INT8 + (b & 3));
}

int64_t sign_extend(uint64_t v, size_t width) {
    const unsigned shift = static_cast<unsigned>(64 - 8 * width);
    // Moves the value's top byte to bit 63 and shifts back arithmetically: width 1 with v = 0xff
    // gives a shift of 56 and the result -1; width 8 leaves v unchanged.
    return static_cast<int64_t>(v << shift) >> shift;
}
}  // namespace

// The length that follows a first byte of the 8/16/32-bit family starting
// at `base` (base: 1 byte, base+1: 2, base+2: 4).
uint64_t ZCCursor::mp_length(uint8_t first, uint8_t base, size_t first_width) {
    // The distance from base picks the width: with base 0xd9 and first_width 1, d9 reads 1 byte,
    // da 2 and db 4.
    return fixed(first_width << (first - base));
}

int64_t ZCCursor::mp_count(uint8_t fix, uint8_t b16, uint8_t b32) {
    uint8_t b = u8();
    if (!ok()) return 0;
    if (b == kNil) return -1;
    // Fixed forms carry the count in the low nibble, e.g. 0x93 is an array of 3; no count,
    // including a 32-bit one, is checked against any cap here.
    if ((b & 0xf0) == fix) return b & 0x0f;
    if (b == b16) return static_cast<int64_t>(fixed(2));
    if (b == b32) return static_cast<int64_t>(fixed(4));
    return fail(ZCReadError::kBadData, b), 0;
}

int64_t ZCCursor::mp_array() { return mp_count(0x90, 0xdc, 0xdd); }
int64_t ZCCursor::mp_map() { return mp_count(0x80, 0xde, 0xdf); }

int64_t ZCCursor::mp_int_after(uint8_t b) {
    if (b <= 0x7f || b >= 0xe0) return static_cast<int8_t>(b);
    if (b < 0xcc || b > 0xd3) return fail(ZCReadError::kBadData, b), 0;
    // The low two bits give widths 1, 2, 4 and 8; only d0-d3 are sign-extended, so cf with its top
    // bit set wraps negative through the cast.
    const size_t width = size_t{1} << (b & 3);
    uint64_t v = fixed(width);
    return b >= 0xd0 ? sign_extend(v, width) : static_cast<int64_t>(v);
}

int64_t ZCCursor::mp_int() {
    uint8_t b = u8();
    return ok() ? mp_int_after(b) : 0;
}

uint64_t ZCCursor::mp_uint() {
    uint8_t b = u8();
    if (!ok()) return 0;
    // Taken first because mp_int_after would turn values above INT64_MAX negative and the check
    // below would then reject them.
    if (b == 0xcf) return fixed(8);  // the one form above INT64_MAX
    int64_t v = mp_int_after(b);
    if (ok() && v < 0) return fail(ZCReadError::kBadData, b), 0;
    return static_cast<uint64_t>(v);
}

double ZCCursor::mp_double() {
    uint8_t b = u8();
    if (!ok()) return 0;
    if (b == 0xca) return std::bit_cast<float>(static_cast<uint32_t>(fixed(4)));
    if (b == 0xcb) return std::bit_cast<double>(fixed(8));
    if (b == 0xcf) return static_cast<double>(fixed(8));
    return static_cast<double>(mp_int_after(b));
}

bool ZCCursor::mp_bool() {
    uint8_t b = u8();
    if (!ok()) return false;
    if (b == 0xc2 || b == 0xc3) return b == 0xc3;
    return fail(ZCReadError::kBadData, b);
}

bool ZCCursor::mp_nil() {
    if (!ok()) return false;
    // With no byte buffered this refills, so at the end of the message it records kShortData as
    // any other read would.
    if (buffer_.rpos_ == buffer_.rend_ && !refill()) return false;
    if (*buffer_.rpos_ != kNil) return false;
    ++buffer_.rpos_;
    return true;
}

uint32_t ZCCursor::mp_str_head() {
    uint8_t b = u8();
    if (!ok() || b == kNil) return 0;
    // Fixstr bytes a0-bf hold the length in the low five bits, e.g. 0xa5 is 5 bytes.
    if ((b & 0xe0) == 0xa0) return b & 0x1f;
    if (b >= 0xd9 && b <= 0xdb) return static_cast<uint32_t>(mp_length(b, 0xd9, 1));
    return fail(ZCReadError::kBadData, b), 0;
}

std::string ZCCursor::mp_str(size_t cap) {
    std::string out;
    uint32_t n = mp_str_head();
    if (!ok()) return out;
    if (n > cap) return fail(ZCReadError::kOverCap), out;
    // With at least one byte per character, a length beyond what the message's last block still
    // holds fails here, before resize allocates it.
    if (count(n, UINT32_MAX, 1) != n) return out;
    out.resize(n);
    bytes(out.data(), n);
    if (!ok()) out.clear();
    return out;
}

bool ZCCursor::mp_str_into(char* out, size_t capacity) {
    uint32_t n = mp_str_head();
    if (!ok()) return false;
    // The terminator needs room too: a string of `capacity` bytes does not fit.
    if (n >= capacity) return false;
    bytes(out, n);
    if (!ok()) return false;
    out[n] = '\0';
    return true;
}

uint8_t* ZCCursor::owned(size_t length, size_t extra) {
    if (!ok()) return nullptr;
    // Rejected before malloc when the message's last block cannot hold it; outside that last block
    // this check never trips.
    if (length > can_still_arrive()) return fail(ZCReadError::kShortData), nullptr;
    const size_t have = static_cast<size_t>(buffer_.rend_ - buffer_.rpos_);
    // The first block is sized by what is buffered or kCapacity, not by the wire length alone;
    // when length is at most that, cap is length + extra and no realloc follows.
    size_t cap = std::min(length, std::max(have, ZCBuffer::kCapacity)) + extra;
    // Asking for at least one byte keeps null as the failure signal even when cap is 0.
    auto* out = static_cast<uint8_t*>(std::malloc(cap > 0 ? cap : 1));
    if (!out) return fail(ZCReadError::kNoMemory), nullptr;
    size_t got = 0;
    while (got < length) {
        size_t now = static_cast<size_t>(buffer_.rend_ - buffer_.rpos_);
        if (now == 0) {
            if (!refill()) break;
            continue;
        }
        size_t n = std::min(length - got, now);
        if (got + n + extra > cap) {
            // Doubles, but at least to what this copy needs and never past length + extra: cap 8,
            // got 6, n 5, extra 1 and length 20 give max(16, 12) = 16.
            size_t grown = std::min(length + extra, std::max(cap * 2, got + n + extra));
            auto* more = static_cast<uint8_t*>(std::realloc(out, grown));
            if (!more) {
                fail(ZCReadError::kNoMemory);
                break;
            }
            out = more;
            cap = grown;
        }
        std::memcpy(out + got, buffer_.rpos_, n);
        buffer_.rpos_ += n;
        got += n;
    }
    // On any failure the partial block is freed, so the caller owns nothing.
    if (!ok()) {
        std::free(out);
        return nullptr;
    }
    return out;
}

char* ZCCursor::mp_str_owned(size_t& length) {
    length = 0;
    uint32_t n = mp_str_head();
    // After a failed head owned() returns null at once; nil gives n = 0 and a one-byte block
    // holding an empty string.
    uint8_t* text = owned(n, 1);
    if (!text) return nullptr;
    text[n] = '\0';
    length = n;
    return reinterpret_cast<char*>(text);
}

uint32_t ZCCursor::mp_bin_head() {
    uint8_t b = u8();
    if (!ok() || b == kNil) return 0;
    if (is_bin_form(b)) return static_cast<uint32_t>(mp_length(b, 0xc4, 1));
    return fail(ZCReadError::kBadData, b), 0;
}

uint32_t ZCCursor::mp_ext_head(int8_t& type) {
    type = 0;
    uint8_t b = u8();
    if (!ok()) return 0;
    uint64_t n = 0;
    // c7-c9 carry the length in 1, 2 or 4 bytes; d4-d8 imply 1, 2, 4, 8, 16.
    if (b >= 0xc7 && b <= 0xc9) n = mp_length(b, 0xc7, 1);
    else if (b >= 0xd4 && b <= 0xd8) n = uint64_t{1} << (b - 0xd4);
    else return fail(ZCReadError::kBadData, b), 0;
    type = static_cast<int8_t>(u8());
    return ok() ? static_cast<uint32_t>(n) : 0;
}

void ZCCursor::mp_bytes_value(uint64_t length, size_t extra, TypedValue& value) {
    // The record's length field is signed 32-bit; longer items cannot be held.
    if (length > static_cast<uint64_t>(INT32_MAX)) return void(fail(ZCReadError::kOverCap));
    value.length = static_cast<int32_t>(length);
    if (length == 0 && extra == 0) return;  // empty binary: no block
    uint8_t* bytes = owned(length, extra);
    if (!bytes) return;
    if (extra) bytes[length] = '\0';
    value.payload.bytes = bytes;
}

TypedValue ZCCursor::mp_value() {
    TypedValue value{};
    uint8_t b = u8();
    if (!ok()) return value;
    if (is_int_form(b)) {
        value.type = int_type(b);
        value.payload.integer = mp_int_after(b);
    } else if (is_string_form(b)) {
        value.type = VALUE_STRING;
        uint64_t n = (b & 0xe0) == 0xa0 ? (b & 0x1f) : mp_length(b, 0xd9, 1);
        if (ok()) mp_bytes_value(n, 1, value);
    } else if (is_bin_form(b)) {
        value.type = VALUE_BINARY;
        uint64_t n = mp_length(b, 0xc4, 1);
        if (ok()) mp_bytes_value(n, 0, value);
    } else if (is_ext_form(b)) {
        value.type = VALUE_BINARY;
        uint64_t n = b <= 0xc9 ? mp_length(b, 0xc7, 1) : uint64_t{1} << (b - 0xd4);
        value.subtype = u8();
        if (ok()) mp_bytes_value(n, 0, value);
    } else if (b == 0xc2 || b == 0xc3) {
        value.type = VALUE_BOOL;
        value.payload.integer = b & 1;
    } else if (b == 0xca) {
        value.type = VALUE_FLOAT;
        value.payload.real = std::bit_cast<float>(static_cast<uint32_t>(fixed(4)));
    } else if (b == 0xcb) {
        value.type = VALUE_DOUBLE;
        value.payload.real = std::bit_cast<double>(fixed(8));
    } else if (is_array_form(b) || is_map_form(b)) {
        value.type = is_array_form(b) ? VALUE_ARRAY : VALUE_MAP;
        // dc and de are even and carry 16-bit counts, dd and df 32-bit; only the count is read,
        // the elements stay for the caller.
        uint64_t n = (b & 0xe0) == 0x80 ? (b & 0x0f) : fixed((b & 1) ? 4 : 2);
        if (n > static_cast<uint64_t>(INT32_MAX)) fail(ZCReadError::kOverCap);
        else value.length = static_cast<int32_t>(n);
    } else if (b != kNil) {
        fail(ZCReadError::kBadData, b);  // c1, the one byte no form uses
    }
    if (!ok()) {
        // After any failure the value is reset, releasing any block, so the caller has nothing to
        // free.
        if (value.type == VALUE_STRING || value.type == VALUE_BINARY) std::free(value.payload.bytes);
        value = TypedValue{};
    }
    return value;
}

void ZCCursor::mp_skip_at(int depth) {
    // Checked before the head is read, so mp_skip, starting at 1, follows kMaxDepth levels and
    // fails on the next.
    if (depth > kMaxDepth) return void(fail(ZCReadError::kTooDeep));
    uint8_t b = u8();
    if (!ok()) return;
    if (b <= 0x7f || b >= 0xe0 || b == kNil || b == 0xc2 || b == 0xc3) return;
    if (b == 0xc1) return void(fail(ZCReadError::kBadData, b));
    uint64_t n = 0;
    if (b >= 0xcc && b <= 0xd3) return skip(size_t{1} << (b & 3));
    if (b == 0xca || b == 0xcb) return skip(b == 0xca ? 4 : 8);
    // Strings, binary and extensions are skipped as one run of bytes after their length; an
    // extension's run includes its type byte.
    if (is_string_form(b)) n = (b & 0xe0) == 0xa0 ? (b & 0x1f) : mp_length(b, 0xd9, 1);
    else if (is_bin_form(b)) n = mp_length(b, 0xc4, 1);
    else if (is_ext_form(b)) n = (b <= 0xc9 ? mp_length(b, 0xc7, 1) : uint64_t{1} << (b - 0xd4)) + 1;
    else {
        // Arrays and maps: every element (a map's keys and values) in turn.
        n = (b & 0xe0) == 0x80 ? (b & 0x0f) : fixed((b & 1) ? 4 : 2);
        // A map holds a key and a value per entry, so its count is doubled.
        if (is_map_form(b)) n *= 2;
        for (uint64_t i = 0; i < n && ok(); ++i) mp_skip_at(depth + 1);
        return;
    }
    if (ok()) skip(n);
}

void ZCCursor::mp_skip() { mp_skip_at(1); }
