// Big-endian loads and stores: the one copy for every layer (block headers,
// the fixed-width encoding, the login records, object areas, the simulator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zc_bytes {

// `width` bytes (1-8), most significant first.
inline uint64_t load_be(const uint8_t* p, size_t width) {
    uint64_t v = 0;
    // Each byte shifts the earlier ones up: bytes 01 02 with width 2 give 0x0102.
    for (size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}
inline void store_be(uint8_t* p, uint64_t v, size_t width) {
    // Fills from the last byte backward, so only the low `width` bytes of v are written: 0x0102
    // with width 2 gives 01 02.
    for (size_t i = width; i > 0; --i) {
        p[i - 1] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

inline uint16_t load16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t load32(const uint8_t* p) {
    // Each byte is widened to uint32_t before shifting, because p[0] << 24 on a promoted int would
    // overflow when p[0] is 0x80 or more.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint64_t load64(const uint8_t* p) {
    return (uint64_t{load32(p)} << 32) | load32(p + 4);
}
inline void store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void store32(uint8_t* p, uint32_t v) {
    store16(p, static_cast<uint16_t>(v >> 16));
    store16(p + 2, static_cast<uint16_t>(v));
}
// The high word is stored first, giving the big-endian order the loads expect.
inline void store64(uint8_t* p, uint64_t v) {
    store32(p, static_cast<uint32_t>(v >> 32));
    store32(p + 4, static_cast<uint32_t>(v));
}
inline float load_f32(const uint8_t* p) {
    uint32_t bits = load32(p);
    float f;
    // Copies the bit pattern unchanged; no numeric conversion happens.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline double load_f64(const uint8_t* p) {
    uint64_t bits = load64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline void store_f32(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    store32(p, bits);
}
inline void store_f64(uint8_t* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    store64(p, bits);
}

}  // namespace zc_bytes
