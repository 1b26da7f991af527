// A reply as the simulator lays it out: the payload bytes of one message in
// the fixed-width big-endian encoding, plus how they leave the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/zc_sim.h"

namespace zcsim {

class Reply {
public:
    enum class Form {
        Framed,        // one block-framed message (the normal reply)
        None,          // nothing is sent
        Raw,           // the bytes straight on the socket (gateway write answers)
        Acknowledged,  // byte by byte, each answered by the client with 0x00
    };

    Form form = Form::Framed;
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v);
    void f64(double v);
    // 16-bit length and the bytes; longer strings are cut to 65535 bytes.
    void string(std::string_view s);
    void raw(const void* data, size_t length);

    // Reply head: magic, status, count.
    void head(uint32_t count, uint32_t status = 0);
    // End marker: the magic.
    void end();

    // The frame's error reply: magic, status 0xFFFFFFFF, count 0, magic.
    static Reply error();
};

// The bytes of a framed reply after the data-altering fault switches
// (error reply, wrong magic, wrong count, wrong end).
std::vector<uint8_t> apply_faults(const Reply& reply, const Faults& faults);

}  // namespace zcsim
