// ZCCursor: the sticky error, the fixed-width items, counts and the end of
// a message. The MessagePack items live in zc_cursor_pack.cpp.
#include "transport/zc_cursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

ZCCursor::ZCCursor(ZCBuffer& buffer, Bounds bounds) : buffer_(buffer), bounds_(bounds) {
    // A block already used up belongs to a message that has been read: this
    // cursor's message starts with the next block.
    if (bounds_ == Bounds::kMessage && buffer_.rpos_ == buffer_.rend_) buffer_.read_last_ = false;
}

bool ZCCursor::fail(ZCReadError error, int detail) {
    if (ok() && error != ZCReadError::kNone) {
        error_ = error;
        detail_ = detail;
    }
    return false;
}

bool ZCCursor::in_last_block() const { return bounds_ == Bounds::kMessage && buffer_.read_last_; }

bool ZCCursor::refill() {
    if (!ok()) return false;
    // The sender said the message ended with this block: nothing more of it
    // can come, and waiting would only meet the I/O timeout.
    if (in_last_block()) return fail(ZCReadError::kShortData);
    if (int r = buffer_.read_block(); r != 0) {
        ZCReadError why = buffer_.block_fault();
        return fail(why == ZCReadError::kNone ? ZCReadError::kIo : why, r);
    }
    return true;
}

void ZCCursor::copy_out(void* out, size_t length, bool store) {
    auto* dst = static_cast<uint8_t*>(out);
    while (length > 0 && ok()) {
        size_t have = static_cast<size_t>(buffer_.rend_ - buffer_.rpos_);
        if (have == 0) {
            refill();
            continue;
        }
        size_t n = std::min(length, have);
        if (store) {
            std::memcpy(dst, buffer_.rpos_, n);
            dst += n;
        }
        buffer_.rpos_ += n;
        length -= n;
    }
}

uint64_t ZCCursor::fixed_slow(size_t n) {
    uint8_t tmp[8] = {};
    copy_out(tmp, n, true);
    return ok() ? zc_bytes::load_be(tmp, n) : 0;
}

float ZCCursor::f32() { return std::bit_cast<float>(u32()); }
double ZCCursor::f64() { return std::bit_cast<double>(u64()); }

void ZCCursor::bytes(void* out, size_t length) {
    if (!ok()) {
        if (length) std::memset(out, 0, length);
        return;
    }
    copy_out(out, length, true);
}

void ZCCursor::skip(size_t length) { copy_out(nullptr, length, false); }

std::string ZCCursor::string() {
    std::string out;
    size_t left = u16();
    // Appended block by block straight from the read buffer.
    while (left > 0 && ok()) {
        size_t have = static_cast<size_t>(buffer_.rend_ - buffer_.rpos_);
        if (have == 0) {
            refill();
            continue;
        }
        size_t n = std::min(left, have);
        out.append(reinterpret_cast<const char*>(buffer_.rpos_), n);
        buffer_.rpos_ += n;
        left -= n;
    }
    if (!ok()) out.clear();
    return out;
}

bool ZCCursor::string_into(char* out, size_t capacity, size_t& length) {
    length = u16();
    if (!ok() || length > capacity) return false;
    bytes(out, length);
    return ok();
}

bool ZCCursor::expect_u32(uint32_t magic, ZCReadError error) {
    uint32_t word = u32();
    if (!ok()) return false;
    return word == magic || fail(error);
}

size_t ZCCursor::can_still_arrive() const {
    return in_last_block() ? static_cast<size_t>(buffer_.rend_ - buffer_.rpos_) : SIZE_MAX;
}

uint32_t ZCCursor::count(uint64_t n, uint64_t cap, size_t min_item_bytes) {
    if (!ok()) return 0;
    if (n > cap || n > UINT32_MAX) return fail(ZCReadError::kOverCap), 0;
    if (min_item_bytes > 0 && n > can_still_arrive() / min_item_bytes)
        return fail(ZCReadError::kShortData), 0;
    return static_cast<uint32_t>(n);
}

// A message whose content ends exactly at the end of a full block may have
// left its sender without any block carrying the end-of-message flag (the
// final send finds nothing pending). Such a block is taken as the message's
// end rather than waiting for a flag that will not come.
bool ZCCursor::finish(bool end_magic) {
    if (end_magic) expect_u32(kMagic, ZCReadError::kBadEndMagic);
    if (!ok() || bounds_ == Bounds::kStream) return ok();
    for (;;) {
        const size_t left = static_cast<size_t>(buffer_.rend_ - buffer_.rpos_);
        const size_t block = static_cast<size_t>(buffer_.rend_ - buffer_.rbuf_);
        discarded_ += left;
        buffer_.discarded_ += left;
        buffer_.rpos_ = buffer_.rend_;
        if (buffer_.read_last_) break;
        if (left == 0 && (block == 0 || block == ZCBuffer::kMaxPayload)) break;
        if (!refill()) break;
    }
    return ok();
}
