// Reading a request's items without trusting its counts: every read stays
// inside the request's own message. When the bytes run out at the message's
// end the read fails (the handler refuses the request) instead of waiting
// for a next message that the client will not send before our reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/zc_sim_handlers.h"

namespace zcsim {

class ItemReader {
public:
    explicit ItemReader(Context& ctx) : in_(ctx.in), stream_(ctx.stream) {}

    bool bytes(void* out, size_t n);
    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool i32(int32_t& v);
    // A 16-bit length and the bytes; false when longer than `max`.
    bool string(std::string& out, size_t max);
    // Exactly `length` bytes as text (the length already read).
    bool text(size_t length, std::string& out);
    // What to tell the session after a failed read.
    Outcome failure() const { return io_failed_ ? Outcome::Broken : Outcome::Refuse; }

private:
    bool fill();

    ZCBuffer& in_;
    const SimStream* stream_;
    bool io_failed_ = false;
};

}  // namespace zcsim
