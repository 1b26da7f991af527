/*
 * Appends big-endian fields to `bytes`, each method returning the builder so calls chain into one
 * request or reply.
 */
#include "support/wire.h"

#include <cstring>

Wire& Wire::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}
Wire& Wire::u16(uint16_t v) {
    put_be16(bytes, v);
    return *this;
}
Wire& Wire::u32(uint32_t v) {
    put_be32(bytes, v);
    return *this;
}
Wire& Wire::f32(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return u32(b);
}
Wire& Wire::f64(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    // High word first, so 1.0 becomes 3f f0 00 00 00 00 00 00.
    u32(static_cast<uint32_t>(b >> 32));
    return u32(static_cast<uint32_t>(b));
}
Wire& Wire::str(const std::string& s) {
    u16(static_cast<uint16_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
}
Wire& Wire::time(double t, bool dbl) {
    // The int32 form truncates toward zero: 2.9 is sent as 00 00 00 02.
    return dbl ? f64(t) : i32(static_cast<int32_t>(t));
}
Wire& Wire::raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}
Wire& Wire::head(uint32_t command, uint8_t kind, uint16_t database, uint16_t flags,
                 uint32_t count) {
    // Twenty bytes in all; kind fills the top byte of its word, so kind 2 gives 02 00 00 00.
    return u32(kWireMagic).u32(command).u32(uint32_t{kind} << 24).u16(database).u16(flags).u32(
        count);
}
Wire& Wire::reply(uint32_t count, uint32_t status) {
    return u32(kWireMagic).u32(status).u32(count);
}
