// ZCCursor: reads one message from a ZCBuffer with a sticky, typed error.
//
// The first failure sticks (short data, bad data, a count over its cap, no
// memory, an I/O failure or timeout, a bad block, a wrong magic ...). After
// it every read does nothing and yields zero, false or empty, so a reader is
// written straight through and checks ok() once at its end:
//
//     ZCCursor in(buffer);
//     uint32_t n = in.count(in.u32(), kMaxItems, kItemBytes);
//     for (uint32_t i = 0; i < n && in.ok(); ++i) items.push_back(in.i32());
//     in.finish(kWithEndMagic);
//     return zc_read_result(in.error(), ZCReadScope::kCommand, in.block_code());
//
// Message bounds. A cursor made with Bounds::kMessage (the default) reads
// one message: once the block carrying the end-of-message flag is used up,
// the message has ended and a read that needs more fails at once with
// kShortData instead of waiting for bytes that belong to no reply. finish()
// reads a message to its end: it checks the end magic where the command has
// one, then discards what the message still holds up to and including its
// end-of-message block, so the next exchange starts on a boundary. The bytes
// discarded are added to ZCBuffer::discarded(). Bounds::kStream ignores the
// flag (the buffer's own value readers, which know no message).
//
// Counts from the wire go through count(): checked against the caller's cap
// and against what can still arrive (the bytes left once the message's last
// block is being read) before anything is allocated for them.
//
// One thread at a time; the buffer must outlive the cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "transport/zc_buffer.h"
#include "transport/zc_bytes.h"
#include "transport/zc_read_error.h"
#include "zcapi4.h"  // TypedValue

class ZCCursor {
public:
    enum class Bounds : uint8_t { kMessage, kStream };
    static constexpr uint32_t kMagic = 0x10203040;  // head and end marker of binary commands
    static constexpr int kMaxDepth = 64;            // MessagePack nesting that skip() follows

    explicit ZCCursor(ZCBuffer& buffer, Bounds bounds = Bounds::kMessage);
    ZCCursor(const ZCCursor&) = delete;
    ZCCursor& operator=(const ZCCursor&) = delete;

    bool ok() const { return error_ == ZCReadError::kNone; }
    ZCReadError error() const { return error_; }
    // The block reader's code behind a block failure; for kBadData the byte
    // that no form allowed; else 0.
    int block_code() const { return detail_; }
    // Records `error` unless a failure is already recorded. Returns false so
    // a reader can `return in.fail(...)`.
    bool fail(ZCReadError error, int detail = 0);
    // The result code of this cursor's state for `scope`.
    int result(ZCReadScope scope) const { return zc_read_result(error_, scope, detail_); }
    ZCBuffer& buffer() { return buffer_; }

    // --- fixed-width big-endian ---
    uint8_t u8() { return static_cast<uint8_t>(fixed(1)); }
    uint16_t u16() { return static_cast<uint16_t>(fixed(2)); }
    uint32_t u32() { return static_cast<uint32_t>(fixed(4)); }
    uint64_t u64() { return fixed(8); }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    float f32();
    double f64();
    // 16-bit length, then the bytes.
    std::string string();
    // The same into a caller buffer of `capacity` bytes (no terminator);
    // false without failing the cursor when it is longer, its bytes left
    // unread and `length` holding its length.
    bool string_into(char* out, size_t capacity, size_t& length);
    // Raw bytes.
    void bytes(void* out, size_t length);
    void skip(size_t length);
    // A 32-bit word that must be `magic`; else fails with `error`.
    bool expect_u32(uint32_t magic, ZCReadError error);

    // A count from the wire: `n` itself when it is at most `cap` and `n`
    // items of at least `min_item_bytes` each can still arrive; otherwise
    // fails (kOverCap or kShortData) and gives 0.
    uint32_t count(uint64_t n, uint64_t cap, size_t min_item_bytes);
    // What can still arrive: the bytes left when the message's last block is
    // being read, else SIZE_MAX.
    size_t can_still_arrive() const;

    // --- MessagePack (every form accepted) ---
    // Heads: the count, -1 for nil. Other first bytes fail with kBadData.
    int64_t mp_array();
    int64_t mp_map();
    int64_t mp_int();        // every integer form
    uint64_t mp_uint();      // an integer form holding a non-negative value
    double mp_double();      // ca, cb and every integer form
    bool mp_bool();          // c2, c3
    bool mp_nil();           // true (consumed) when the next item is nil
    // A string (nil reads as empty). Longer than `cap` fails with kOverCap.
    std::string mp_str(size_t cap = SIZE_MAX);
    // Into a caller buffer, zero-terminated; a string of `capacity` bytes or
    // more returns false after its head, its bytes unread, the cursor ok.
    bool mp_str_into(char* out, size_t capacity);
    // A string into a malloc block of length + 1 bytes, zero-terminated.
    char* mp_str_owned(size_t& length);
    // Binary head: the length (nil: 0).
    uint32_t mp_bin_head();
    // Extension head: the length and the type.
    uint32_t mp_ext_head(int8_t& type);
    // Any item into a typed value (zeroed first); strings, binary and
    // extensions land in malloc blocks the caller frees (binary of length 0:
    // null). Arrays and maps give their count; their elements follow.
    TypedValue mp_value();
    // Skips one item with everything nested in it (at most kMaxDepth deep).
    void mp_skip();

    // Reads the message to its end. With `end_magic`, first a 32-bit word
    // that must be the magic (kBadEndMagic). Then, when the cursor is still
    // ok, discards the rest of the message (see above). Returns ok().
    bool finish(bool end_magic);
    // Bytes this cursor discarded in finish().
    uint64_t discarded() const { return discarded_; }

private:
    // Makes at least one byte readable; false (with the error set) when the
    // message or stream has none.
    bool refill();
    // `n` bytes (n <= 8) as a big-endian number; straight from the read
    // buffer when they are there.
    uint64_t fixed(size_t n) {
        if (ok() && static_cast<size_t>(buffer_.rend_ - buffer_.rpos_) >= n) {
            uint64_t v = zc_bytes::load_be(buffer_.rpos_, n);
            buffer_.rpos_ += n;
            return v;
        }
        return fixed_slow(n);
    }
    uint64_t fixed_slow(size_t n);
    void copy_out(void* out, size_t length, bool store);
    uint64_t mp_length(uint8_t first, uint8_t base, size_t first_width);
    int64_t mp_count(uint8_t fix, uint8_t b16, uint8_t b32);
    int64_t mp_int_after(uint8_t b);
    uint32_t mp_str_head();
    void mp_bytes_value(uint64_t length, size_t extra, TypedValue& value);
    uint8_t* owned(size_t length, size_t extra);
    void mp_skip_at(int depth);
    bool in_last_block() const;

    ZCBuffer& buffer_;
    Bounds bounds_;
    ZCReadError error_ = ZCReadError::kNone;
    int detail_ = 0;
    uint64_t discarded_ = 0;
};
