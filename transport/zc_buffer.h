// ZCBuffer: turns a ZCStream into a message channel of blocks
//   [end-of-message 1][compression 1][length 2, big-endian][payload]
// with optional LZ4 compression, and carries both value encodings:
// fixed-width big-endian (binary commands) and MessagePack (table protocol).
//
// Every operation returns 0 on success or a non-zero code (the failed block
// read or send, -1 for a bad byte or short data, -96 when LZ4 state cannot be
// allocated). After a failure the position in the message is undefined and
// the caller abandons the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "transport/zc_read_error.h"
#include "zcapi4.h"  // TypedValue

class ZCStream;

// A struct, matching the opaque `struct ZCBuffer` of the public C header
// (forward-declare it as `struct ZCBuffer;`).
struct ZCBuffer {
public:
    static constexpr size_t kCapacity = 65536;        // each of the three buffers
    static constexpr size_t kHeaderSize = 4;          // block header
    static constexpr size_t kMaxPayload = 65244;      // payload bytes per written block
    static constexpr size_t kWriteLimit = kHeaderSize + kMaxPayload;  // offset 65248
    static constexpr size_t kScratchRoom = kCapacity - kHeaderSize;  // 65532
    static constexpr uint32_t kOwnsStream = 0x8000;   // options bit 15

    enum Compression { kNone = 0, kFrame = 1, kBlock = 2 };
    enum ProtocolMode { kNormal = 0, kIso = 1, kWall = 2 };

    ZCBuffer();                                   // no stream, compression 0, options 0
    ZCBuffer(ZCStream* stream, uint32_t options); // options 0x8000: owns the stream
    virtual ~ZCBuffer();
    ZCBuffer(const ZCBuffer&) = delete;
    ZCBuffer& operator=(const ZCBuffer&) = delete;

    // False when one of the three 64 KiB buffers could not be allocated;
    // every operation of such a buffer then fails with -96.
    bool valid() const;

    ZCStream* stream() const;
    // Rebinds the buffer; the previous stream is not deleted, and with
    // kOwnsStream set the new one will be.
    void set_stream(ZCStream* stream);

    // Bit 0 empties the read side, bit 1 the write side.
    void reset(int which);
    // Keeps the low two bits. The value 3 (also 7, -1, ...) would make blocks
    // that every reader rejects: it is refused with -1 and the previous mode
    // stays; otherwise 0.
    int set_compression(int mode);
    int compression() const;
    // Bits 16-17 of the options.
    void set_protocol_mode(int mode);
    int protocol_mode() const;
    uint32_t options() const;

    // --- blocks ---
    // Sends what is pending as one block (compressed when that is strictly
    // smaller); nothing pending writes nothing. Flushes the stream after an
    // end-of-message block.
    int send_block(bool end_of_message);
    // Ends the message: send_block(true).
    int end_message();
    // Copies into the write buffer; a full block is sent only when more bytes
    // follow, so the block that ends a message always carries the flag.
    int write_bytes(const void* data, size_t length);
    int read_bytes(void* buffer, size_t length);
    int read_block();
    size_t available() const;
    // The block being read carried the end-of-message flag.
    bool in_last_block() const { return read_last_; }
    // Why the last failed block read failed (kNone after a good one).
    ZCReadError block_fault() const { return block_fault_; }
    // Bytes that readers skipped to reach the end of their messages, over the
    // buffer's life (ZCCursor::finish).
    uint64_t discarded() const { return discarded_; }
    // First read of a connection, one read_some of up to 4 bytes: 1 byte ->
    // 0 with out = that byte (gateway); a block header -> reads the block,
    // 0 with out = 1 (a header that arrives as 2 or 3 bytes is completed with
    // read_exact). Anything else -1. Needs a stream whose read_some returns
    // the count (a ZCByteStream's returns 0, so it always fails there).
    int read_first(int& out);
    int read_raw_byte(uint8_t& out);
    // For each byte: read one raw byte, answer one raw zero byte.
    int read_acknowledged(void* buffer, size_t count);

    // --- fixed-width big-endian ---
    int write_u8(uint8_t v);
    int write_u16(uint16_t v);
    int write_u32(uint32_t v);
    int write_u64(uint64_t v);
    int write_f32(float v);
    int write_f64(double v);
    // 16-bit length then the bytes; longer than 65535 bytes is refused (-1).
    int write_string(std::string_view s);
    int write_string(const char* data, size_t length);

    int read_u8(uint8_t& v);
    int read_u16(uint16_t& v);
    int read_u32(uint32_t& v);
    int read_u64(uint64_t& v);
    int read_f32(float& v);
    int read_f64(double& v);
    int read_string(std::string& out);
    // 0 with the length; when the string is longer than `capacity` returns
    // its length (non-zero) and leaves its bytes unread. No terminator.
    int read_string_into(char* buffer, size_t capacity, size_t& length);

    // --- MessagePack, shortest forms ---
    int pack_nil();
    int pack_bool(bool v);
    int pack_int8(int8_t v);
    int pack_int16(int16_t v);
    int pack_int32(int32_t v);
    int pack_int64(int64_t v);
    int pack_uint64(uint64_t v);
    int pack_float(float v);
    int pack_double(double v);
    int pack_string(std::string_view s);
    int pack_string(const char* text);  // NUL-terminated; null packs ""
    int pack_string(const char* data, size_t length);
    int pack_binary(const void* data, size_t length);
    int pack_array(uint32_t count);
    int pack_map(uint32_t count);
    int pack_ext(uint32_t length, int8_t type);
    int pack_value(const TypedValue& value);

    // c0 gives count -1.
    int unpack_array(int64_t& count);
    int unpack_map(int64_t& count);
    // c0 gives length 0.
    int unpack_binary_length(uint32_t& length);
    int unpack_ext_header(uint32_t& length, int8_t& type);
    // Unknown first byte: that byte's value (non-zero).
    int unpack_int(int64_t& value);
    int unpack_nil();
    // A string of `capacity` bytes or more gives 1 after its header, its bytes
    // left unread; otherwise the bytes and a terminating zero byte.
    int unpack_string_into(char* buffer, size_t capacity);
    // malloc'ed, zero-terminated; c0 gives an allocated empty text.
    int unpack_string(char*& text, size_t& length);
    // Fills `value` (zeroed first). Strings (type 9, zero-terminated) and
    // binary/extensions (type 10; null when empty) land in malloc blocks that
    // the caller frees. Lengths beyond INT32_MAX are refused with -1; a length
    // the data does not back fails with the block reader's code, having
    // reserved no more than about twice the bytes that arrived.
    int unpack_value(TypedValue& value);

private:
    friend class ZCCursor;  // reads straight from the read buffer

    // Sends the pending block (without end-of-message) when fewer than `n`
    // bytes are left before the write limit.
    int ensure_space(size_t n) {
        if (static_cast<size_t>(wlimit_ - wpos_) >= n) return 0;
        return send_block(false);
    }
    // Writes `width` bytes of `v`, most significant first, at the write
    // position; the caller made room.
    void put_be(uint64_t v, size_t width);
    int write_fixed(uint64_t v, size_t width);
    int read_fixed(uint64_t& v, size_t width);
    // A MessagePack head: `first`, then `width` bytes of `v`. The two parts
    // may land in different blocks.
    int pack_head(uint8_t first, uint64_t v, size_t width);
    int pack_length_head(int kind, uint64_t n);
    // The payload compressed by mode `c` into the scratch buffer: out_len is
    // the compressed length, or 0 when the block goes uncompressed.
    int compress_payload(int c, size_t n, size_t& out_len);
    int read_block_body(const uint8_t* header);
    int decompress_frame(size_t len);

    ZCStream* stream_ = nullptr;
    int compression_ = 0;
    uint32_t options_ = 0;
    void* lz4_state_ = nullptr;
    void* frame_ctx_ = nullptr;
    uint8_t* wbuf_ = nullptr;
    uint8_t* wpos_ = nullptr;
    uint8_t* wlimit_ = nullptr;
    uint8_t* rbuf_ = nullptr;
    uint8_t* rpos_ = nullptr;
    uint8_t* rend_ = nullptr;
    uint8_t* scratch_ = nullptr;
    bool read_last_ = false;  // the current block ended its message
    ZCReadError block_fault_ = ZCReadError::kNone;
    uint64_t discarded_ = 0;
};
