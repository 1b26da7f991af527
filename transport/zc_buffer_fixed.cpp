// ZCBuffer, fixed-width big-endian encoding of the binary commands. A value
// never straddles two written blocks; on the read side it may (the reader
// crosses blocks through read_bytes).
#include <algorithm>
#include <bit>

#include "transport/zc_buffer.h"
#include "transport/zc_bytes.h"

namespace {
constexpr size_t kStringLimit = 65535;  // the 16-bit length field

}  // namespace

void ZCBuffer::put_be(uint64_t v, size_t width) {
    zc_bytes::store_be(wpos_, v, width);
    wpos_ += width;
}

int ZCBuffer::write_fixed(uint64_t v, size_t width) {
    int r = ensure_space(width);
    if (r != 0) return r;
    put_be(v, width);
    return 0;
}

int ZCBuffer::read_fixed(uint64_t& v, size_t width) {
    if (static_cast<size_t>(rend_ - rpos_) >= width) {
        v = zc_bytes::load_be(rpos_, width);
        rpos_ += width;
        return 0;
    }
    uint8_t tmp[8];
    int r = read_bytes(tmp, width);
    if (r == 0) v = zc_bytes::load_be(tmp, width);
    return r;
}

int ZCBuffer::write_u8(uint8_t v) { return write_fixed(v, 1); }
int ZCBuffer::write_u16(uint16_t v) { return write_fixed(v, 2); }
int ZCBuffer::write_u32(uint32_t v) { return write_fixed(v, 4); }
int ZCBuffer::write_u64(uint64_t v) { return write_fixed(v, 8); }
int ZCBuffer::write_f32(float v) { return write_fixed(std::bit_cast<uint32_t>(v), 4); }
int ZCBuffer::write_f64(double v) { return write_fixed(std::bit_cast<uint64_t>(v), 8); }

int ZCBuffer::write_string(std::string_view s) { return write_string(s.data(), s.size()); }

// Longer strings do not fit the 16-bit length field; they are refused before
// anything is written rather than sent with a truncated length.
int ZCBuffer::write_string(const char* data, size_t length) {
    if (length > kStringLimit || (!data && length > 0)) return -1;
    int r = ensure_space(2 + length);
    if (r != 0) return r;
    put_be(length, 2);
    return write_bytes(data, length);
}

int ZCBuffer::read_u8(uint8_t& v) {
    uint64_t x = 0;
    int r = read_fixed(x, 1);
    v = static_cast<uint8_t>(x);
    return r;
}

int ZCBuffer::read_u16(uint16_t& v) {
    uint64_t x = 0;
    int r = read_fixed(x, 2);
    v = static_cast<uint16_t>(x);
    return r;
}

int ZCBuffer::read_u32(uint32_t& v) {
    uint64_t x = 0;
    int r = read_fixed(x, 4);
    v = static_cast<uint32_t>(x);
    return r;
}

int ZCBuffer::read_u64(uint64_t& v) { return read_fixed(v, 8); }

int ZCBuffer::read_f32(float& v) {
    uint64_t x = 0;
    int r = read_fixed(x, 4);
    v = std::bit_cast<float>(static_cast<uint32_t>(x));
    return r;
}

int ZCBuffer::read_f64(double& v) {
    uint64_t x = 0;
    int r = read_fixed(x, 8);
    v = std::bit_cast<double>(x);
    return r;
}

// The bytes are appended straight from the read buffer, block by block.
int ZCBuffer::read_string(std::string& out) {
    out.clear();
    uint16_t length = 0;
    int r = read_u16(length);
    size_t left = length;
    while (r == 0 && left > 0) {
        if (rpos_ == rend_) {
            r = read_block();
            continue;
        }
        size_t n = std::min(left, static_cast<size_t>(rend_ - rpos_));
        out.append(reinterpret_cast<const char*>(rpos_), n);
        rpos_ += n;
        left -= n;
    }
    return r;
}

int ZCBuffer::read_string_into(char* buffer, size_t capacity, size_t& length) {
    length = 0;
    uint16_t n = 0;
    int r = read_u16(n);
    if (r != 0) return r;
    length = n;
    if (n == 0) return 0;
    if (n > capacity) return n;
    return read_bytes(buffer, n);
}
