// ZCBuffer, MessagePack reader: accepts every form. Bytes come straight from
// the read buffer when enough are there, otherwise through read_bytes, so an
// item split over two blocks reads the same as one inside a block. Lengths
// from the wire never size an allocation before their bytes have arrived.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "transport/zc_buffer.h"

namespace {
constexpr int kNotThisForm = -1;

int64_t sign_extend(uint64_t v, size_t width) {
    const unsigned shift = static_cast<unsigned>(64 - 8 * width);
    return static_cast<int64_t>(v << shift) >> shift;
}
}  // namespace

int ZCBuffer::next_byte(uint8_t& b) {
    if (rpos_ != rend_) {
        b = *rpos_++;
        return 0;
    }
    return read_bytes(&b, 1);
}

// Array and map heads: the one-byte form `fix` (low nibble is the count),
// then the 16-bit and 32-bit forms; nil gives -1.
int ZCBuffer::unpack_count(uint8_t fix, uint8_t b16, uint8_t b32, int64_t& count) {
    uint8_t b = 0;
    int r = next_byte(b);
    if (r != 0) return r;
    uint64_t n = 0;
    if (b == 0xc0) {
        count = -1;
        return 0;
    }
    if ((b & 0xf0) == fix) n = b & 0x0f;
    else if (b == b16) r = read_fixed(n, 2);
    else if (b == b32) r = read_fixed(n, 4);
    else return kNotThisForm;
    count = static_cast<int64_t>(n);
    return r;
}

int ZCBuffer::unpack_array(int64_t& count) { return unpack_count(0x90, 0xdc, 0xdd, count); }
int ZCBuffer::unpack_map(int64_t& count) { return unpack_count(0x80, 0xde, 0xdf, count); }

int ZCBuffer::unpack_binary_length(uint32_t& length) {
    uint8_t b = 0;
    int r = next_byte(b);
    if (r != 0) return r;
    uint64_t n = 0;
    if (b >= 0xc4 && b <= 0xc6) r = read_fixed(n, size_t{1} << (b - 0xc4));
    else if (b != 0xc0) return kNotThisForm;
    length = static_cast<uint32_t>(n);
    return r;
}

// The ext forms after their first byte `b`: c7-c9 carry the length in 1, 2
// or 4 bytes, d4-d8 imply 1, 2, 4, 8 or 16; the type byte follows.
int ZCBuffer::unpack_ext_after(uint8_t b, uint32_t& length, int8_t& type) {
    uint64_t n = 0;
    int r = 0;
    if (b >= 0xc7 && b <= 0xc9) r = read_fixed(n, size_t{1} << (b - 0xc7));
    else if (b >= 0xd4 && b <= 0xd8) n = uint64_t{1} << (b - 0xd4);
    else return kNotThisForm;
    uint64_t t = 0;
    if (r == 0) r = read_fixed(t, 1);
    length = static_cast<uint32_t>(n);
    type = static_cast<int8_t>(t);
    return r;
}

int ZCBuffer::unpack_ext_header(uint32_t& length, int8_t& type) {
    uint8_t b = 0;
    int r = next_byte(b);
    return r != 0 ? r : unpack_ext_after(b, length, type);
}

// Integer forms after their first byte: fixints, cc-cf zero-extended,
// d0-d3 sign-extended. Anything else returns the byte itself.
int ZCBuffer::unpack_int_after(uint8_t b, int64_t& value) {
    if (b <= 0x7f || b >= 0xe0) {
        value = static_cast<int8_t>(b);
        return 0;
    }
    if (b < 0xcc || b > 0xd3) return b;
    const size_t width = size_t{1} << (b & 3);
    uint64_t v = 0;
    int r = read_fixed(v, width);
    value = b >= 0xd0 ? sign_extend(v, width) : static_cast<int64_t>(v);
    return r;
}

int ZCBuffer::unpack_int(int64_t& value) {
    uint8_t b = 0;
    int r = next_byte(b);
    return r != 0 ? r : unpack_int_after(b, value);
}

int ZCBuffer::unpack_nil() {
    uint8_t b = 0;
    int r = next_byte(b);
    if (r != 0) return r;
    return b == 0xc0 ? 0 : -1;
}

// String heads after their first byte; nil reads as the empty string.
int ZCBuffer::unpack_string_after(uint8_t b, uint32_t& length) {
    uint64_t n = 0;
    int r = 0;
    if ((b & 0xe0) == 0xa0) n = b & 0x1f;
    else if (b >= 0xd9 && b <= 0xdb) r = read_fixed(n, size_t{1} << (b - 0xd9));
    else if (b != 0xc0) return kNotThisForm;
    length = static_cast<uint32_t>(n);
    return r;
}

int ZCBuffer::unpack_string_into(char* buffer, size_t capacity) {
    uint8_t b = 0;
    uint32_t length = 0;
    int r = next_byte(b);
    if (r == 0) r = unpack_string_after(b, length);
    if (r != 0) return r;
    // The terminator needs room too: a string of `capacity` bytes does not fit.
    if (length >= capacity) return 1;
    r = read_bytes(buffer, length);
    if (r == 0) buffer[length] = '\0';
    return r;
}

int ZCBuffer::unpack_string(char*& text, size_t& length) {
    text = nullptr;
    length = 0;
    uint8_t b = 0;
    uint32_t n = 0;
    int r = next_byte(b);
    if (r == 0) r = unpack_string_after(b, n);
    if (r != 0) return r;
    uint8_t* bytes = nullptr;
    r = read_owned(n, 1, bytes);
    if (r != 0) return r;
    bytes[n] = '\0';
    text = reinterpret_cast<char*>(bytes);
    length = n;
    return 0;
}

// Grows the block as the bytes arrive: what is reserved stays within twice
// what has been received (or 64 KiB), so a length that the data does not back
// fails with the block reader's code instead of a huge allocation.
int ZCBuffer::read_owned(size_t length, size_t extra, uint8_t*& out) {
    out = nullptr;
    size_t cap = std::min(length, std::max(available(), kCapacity)) + extra;
    auto* bytes = static_cast<uint8_t*>(std::malloc(cap > 0 ? cap : 1));
    if (!bytes) return -1;
    size_t got = 0;
    while (got < length) {
        if (rpos_ == rend_) {
            int r = read_block();
            if (r != 0) {
                std::free(bytes);
                return r;
            }
            continue;
        }
        size_t n = std::min(length - got, static_cast<size_t>(rend_ - rpos_));
        if (got + n + extra > cap) {
            size_t grown = std::min(length + extra, std::max(cap * 2, got + n + extra));
            auto* more = static_cast<uint8_t*>(std::realloc(bytes, grown));
            if (!more) {
                std::free(bytes);
                return -1;
            }
            bytes = more;
            cap = grown;
        }
        std::memcpy(bytes + got, rpos_, n);
        rpos_ += n;
        got += n;
    }
    out = bytes;
    return 0;
}
