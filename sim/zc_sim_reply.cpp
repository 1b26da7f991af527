/*
 * Builds reply payloads big-endian: u32 and u64 are composed from 16-bit and 32-bit halves, and
 * floats are written as their bit patterns. A framed reply starts with a head of magic, status and
 * count at offsets 0, 4 and 8, and ends with the magic. apply_faults relies on that layout to
 * damage the finished bytes.
 */
#include "sim/zc_sim_reply.h"

#include <bit>
#include <cstring>

#include "sim/zc_sim_handlers.h"

namespace zcsim {

void Reply::u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
}

void Reply::u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v));
}

void Reply::u64(uint64_t v) {
    u32(static_cast<uint32_t>(v >> 32));
    u32(static_cast<uint32_t>(v));
}

void Reply::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void Reply::f64(double v) { u64(std::bit_cast<uint64_t>(v)); }

void Reply::string(std::string_view s) {
    // Longer texts are cut so the 16-bit length stays true. For example, 70000 bytes are sent as
    // length 65535 followed by the first 65535 bytes.
    if (s.size() > 0xFFFF) s = s.substr(0, 0xFFFF);
    u16(static_cast<uint16_t>(s.size()));
    raw(s.data(), s.size());
}

void Reply::raw(const void* data, size_t length) {
    auto p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + length);
}

void Reply::head(uint32_t count, uint32_t status) {
    u32(kMagic);
    u32(status);
    u32(count);
}

void Reply::end() { u32(kMagic); }

Reply Reply::error() {
    Reply r;
    r.head(0, 0xFFFFFFFF);
    r.end();
    return r;
}

namespace {

void add_to_word(std::vector<uint8_t>& b, size_t at, uint32_t delta) {
    // Does nothing if four bytes do not fit at that offset. The addition wraps around, so
    // 0xFFFFFFFF + 1 gives 0.
    if (b.size() < at + 4) return;
    uint32_t w = static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
                 static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
    w += delta;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
}

}  // namespace

std::vector<uint8_t> apply_faults(const Reply& reply, const Faults& faults) {
    // The error reply replaces the payload first, and the other switches still apply to it.
    std::vector<uint8_t> b = faults.error_reply ? Reply::error().bytes : reply.bytes;
    if (faults.wrong_magic) add_to_word(b, 0, 1);
    // Offset 8 holds the head's count, after magic and status.
    if (faults.wrong_count) add_to_word(b, 8, 1);
    // The last four bytes are the end marker's magic.
    if (faults.wrong_end && b.size() >= 4) add_to_word(b, b.size() - 4, 1);
    return b;
}

}  // namespace zcsim
