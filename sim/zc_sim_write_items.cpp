/*
 * Decodes the pieces of write requests from an ItemReader and encodes alarm records into replies.
 * read_record takes a time, then a 16-bit status, then a value whose width and meaning come from
 * the type byte. Each reader returns false as soon as the input runs short, so outputs may be
 * partly filled on failure. put_alarm writes three times in the connection's format, then the
 * fixed fields, then four value bytes picked by the alarm's kind.
 */
#include "sim/zc_sim_write_items.h"

#include <cstring>

#include "sim/zc_sim_items.h"
#include "sim/zc_sim_value_handlers.h"

namespace zcsim {
namespace {

// Folds the first n bytes most significant first: bytes 01 02 give 0x0102. n must be at most 8 to
// fit the result.
uint64_t big_endian(const uint8_t* b, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | b[i];
    return v;
}

}  // namespace

bool read_time(ItemReader& in, bool as_double, double& t) {
    uint8_t b[8];
    // The double form is 8 bytes of IEEE bits; the short form is 4 bytes of signed whole seconds,
    // so FF FF FF FF reads as -1.
    if (!in.bytes(b, as_double ? 8 : 4)) return false;
    if (as_double) {
        const uint64_t bits = big_endian(b, 8);
        std::memcpy(&t, &bits, sizeof t);
    } else {
        t = static_cast<int32_t>(static_cast<uint32_t>(big_endian(b, 4)));
    }
    return true;
}

bool read_typed_value(ItemReader& in, int type, double& v) {
    // Byte widths indexed by type byte 0..4; the range check below keeps the index inside this
    // table.
    static const size_t kWidths[] = {4, 1, 2, 4, 8};
    if (type < 0 || type > kMaxValueType) return false;
    uint8_t b[8] = {};
    if (!in.bytes(b, kWidths[type])) return false;
    const uint64_t bits = big_endian(b, kWidths[type]);
    switch (type) {
        case 0: {
            const uint32_t u = static_cast<uint32_t>(bits);
            float f;
            std::memcpy(&f, &u, sizeof f);
            v = f;
            break;
        }
        // Only bit 0 counts: a byte 0x03 gives 1, 0x02 gives 0.
        case 1: v = b[0] & 1; break;
        // Sign-extended through int16: 0xFFFE gives -2.
        case 2: v = static_cast<int16_t>(static_cast<uint16_t>(bits)); break;
        case 3: v = static_cast<int32_t>(static_cast<uint32_t>(bits)); break;
        // Type 4: the 8 bytes are the bits of a double.
        default: std::memcpy(&v, &bits, sizeof v); break;
    }
    return true;
}

bool read_record(ItemReader& in, bool as_double, int type, WrittenRecord& out) {
    uint16_t status = 0;
    if (!read_time(in, as_double, out.time) || !in.u16(status)) return false;
    // The wire status is unsigned; it is kept signed, so 0xFFFF is stored as -1.
    out.status = static_cast<int16_t>(status);
    return read_typed_value(in, type, out.value);
}

void put_time(Reply& r, double t, bool as_double) {
    if (as_double)
        r.f64(t);
    else
        r.i32(whole_seconds(t));
}

void put_alarm(Reply& r, const AlarmRecord& a, bool as_double) {
    put_time(r, a.tm, as_double);
    put_time(r, a.tf, as_double);
    put_time(r, a.ta, as_double);
    r.i32(a.id);
    r.u8(a.kind);
    r.u8(0);
    r.u16(a.status);
    // Each case writes exactly four bytes so every record has the same width; offset 1 and any
    // offset outside 0..4 fall to the zero default.
    switch (a.kind - kKindPoint) {
        case 0:
        case 4: r.f32(static_cast<float>(a.value)); break;
        case 2:
            r.u16(static_cast<uint16_t>(static_cast<int16_t>(a.value)));
            r.u16(0);
            break;
        case 3: r.i32(static_cast<int32_t>(a.value)); break;
        default: r.u32(0); break;
    }
}

}  // namespace zcsim
