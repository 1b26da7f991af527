/*
 * ItemReader reads big-endian integers and length-prefixed text from the session's input buffer.
 * It refills block by block through fill(), which stops at the block that ended the request's
 * message, so a read past the message end fails instead of blocking. bytes() and text() copy only
 * what is buffered on each pass, and the integer readers build on bytes(). Only a failed block
 * read sets io_failed_, which is how failure() tells a broken connection from a short or malformed
 * request.
 */
#include "sim/zc_sim_items.h"

#include <algorithm>

#include "sim/zc_sim_stream.h"
#include "transport/zc_buffer.h"

namespace zcsim {

// Makes at least one byte available, taking the message's next block when
// the current one is used up and was not its last.
bool ItemReader::fill() {
    while (in_.available() == 0) {
        // With no stream there is no further block to take, so an empty buffer simply ends the
        // data.
        if (!stream_ || stream_->last_block_ended_message()) return false;
        // A nonzero result means the connection itself failed, so failure() will answer Broken
        // rather than Refuse.
        if (in_.read_block() != 0) {
            io_failed_ = true;
            return false;
        }
    }
    return true;
}

bool ItemReader::bytes(void* out, size_t n) {
    auto* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (!fill()) return false;
        size_t take = std::min(n, in_.available());
        // A failed copy here leaves io_failed_ unset, so it counts as a refusal.
        if (in_.read_bytes(dst, take) != 0) return false;
        dst += take;
        n -= take;
    }
    return true;
}

bool ItemReader::u8(uint8_t& v) { return bytes(&v, 1); }

bool ItemReader::u16(uint16_t& v) {
    uint8_t b[2];
    if (!bytes(b, 2)) return false;
    // Big-endian: bytes 0x01 0x02 give 0x0102 = 258.
    v = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

bool ItemReader::u32(uint32_t& v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
        static_cast<uint32_t>(b[2]) << 8 | b[3];
    return true;
}

bool ItemReader::i32(int32_t& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    // The bits are reinterpreted, so 0xFFFFFFFF becomes -1.
    v = static_cast<int32_t>(u);
    return true;
}

// The text grows as its bytes arrive, never by the length alone.
bool ItemReader::string(std::string& out, size_t max) {
    out.clear();
    uint16_t length = 0;
    // An over-long length is refused before any of its text is read.
    if (!u16(length) || length > max) return false;
    return text(length, out);
}

bool ItemReader::text(size_t length, std::string& out) {
    out.clear();
    size_t left = length;
    while (left > 0) {
        if (!fill()) return false;
        size_t take = std::min(left, in_.available());
        size_t at = out.size();
        out.resize(at + take);
        if (in_.read_bytes(out.data() + at, take) != 0) return false;
        left -= take;
    }
    return true;
}

}  // namespace zcsim
