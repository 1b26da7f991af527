// ZCBuffer, reading side: blocks are read one at a time into the read buffer,
// decompressed when their compression byte says so, and handed out byte by
// byte. Every length comes from the wire and is checked before use.
#include <lz4.h>
#include <lz4frame.h>

#include <algorithm>
#include <cstring>

#include "transport/zc_buffer.h"
#include "transport/zc_bytes.h"
#include "transport/zc_stream.h"

int ZCBuffer::decompress_frame(size_t len) {
    auto* ctx = static_cast<LZ4F_dctx*>(frame_ctx_);
    if (!ctx) {
        if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION)) || !ctx) return -96;
        frame_ctx_ = ctx;
    } else {
        LZ4F_resetDecompressionContext(ctx);
    }
    size_t produced = kCapacity;
    size_t consumed = len;
    size_t r = LZ4F_decompress(ctx, rbuf_, &produced, scratch_, &consumed, nullptr);
    if (LZ4F_isError(r)) return -static_cast<int>(0 - r);
    // All input consumed is not enough: a non-zero hint means the frame is
    // unfinished (truncated, or more than 64 KiB of content), and its bytes
    // so far are not a whole payload.
    if (consumed != len || r != 0) return -1;
    return static_cast<int>(produced);
}

namespace {
// A stream's -2 is its timeout; every other failure is an I/O error.
ZCReadError stream_fault(int code) { return code == -2 ? ZCReadError::kTimeout : ZCReadError::kIo; }
}  // namespace

int ZCBuffer::read_block_body(const uint8_t* header) {
    int c = header[1] & 3;
    rpos_ = rend_ = rbuf_;
    read_last_ = false;
    if (c == 3) {
        block_fault_ = ZCReadError::kBadBlock;
        return -1;
    }
    size_t len = zc_bytes::load_be(header + 2, 2);
    if (int r = stream_->read_exact(c == 0 ? rbuf_ : scratch_, len); r != 0) {
        block_fault_ = stream_fault(r);
        return -1;
    }
    int n = static_cast<int>(len);
    if (c == kBlock) {
        n = LZ4_decompress_safe(reinterpret_cast<const char*>(scratch_), reinterpret_cast<char*>(rbuf_),
                                static_cast<int>(len), static_cast<int>(kCapacity));
    } else if (c == kFrame) {
        n = decompress_frame(len);
    }
    if (n < 0) {
        block_fault_ = n == -96 ? ZCReadError::kNoMemory : ZCReadError::kBadBlock;
        return n;
    }
    rend_ = rbuf_ + n;
    read_last_ = header[0] != 0;
    block_fault_ = ZCReadError::kNone;
    return 0;
}

int ZCBuffer::read_block() {
    block_fault_ = ZCReadError::kIo;
    if (!valid()) {
        block_fault_ = ZCReadError::kNoMemory;
        return -96;
    }
    if (!stream_) return -1;
    uint8_t header[kHeaderSize];
    if (int r = stream_->read_exact(header, kHeaderSize); r != 0) {
        block_fault_ = stream_fault(r);
        return -1;
    }
    return read_block_body(header);
}

int ZCBuffer::read_bytes(void* buffer, size_t length) {
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        if (rpos_ == rend_) {
            int r = read_block();
            if (r != 0) return r;
            continue;
        }
        size_t n = std::min(length, static_cast<size_t>(rend_ - rpos_));
        std::memcpy(dst, rpos_, n);
        rpos_ += n;
        dst += n;
        length -= n;
    }
    return 0;
}

// A single byte is a gateway's greeting; four bytes are a block header. A
// header that arrives in pieces (2 or 3 bytes first) is completed rather
// than refused: TCP may split it anywhere.
int ZCBuffer::read_first(int& out) {
    if (!valid()) return -96;
    if (!stream_) return -1;
    uint8_t header[kHeaderSize];
    int64_t got = stream_->read_some(header, kHeaderSize);
    if (got == 1) {
        out = header[0];
        return 0;
    }
    if (got < 2 || got > 4) return -1;
    if (got < 4 && stream_->read_exact(header + got, kHeaderSize - static_cast<size_t>(got)) != 0) return -1;
    int r = read_block_body(header);
    if (r == 0) out = 1;
    return r;
}

int ZCBuffer::read_raw_byte(uint8_t& out) {
    // Any stream failure is -1 here, whatever its cause.
    if (!stream_ || stream_->read_exact(&out, 1) != 0) return -1;
    return 0;
}

int ZCBuffer::read_acknowledged(void* buffer, size_t count) {
    if (!stream_) return -1;
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    const uint8_t zero = 0;
    for (size_t i = 0; i < count; ++i) {
        if (stream_->read_exact(dst + i, 1) != 0 || stream_->write_exact(&zero, 1) != 0) return -1;
    }
    return 0;
}
