// ZCBuffer, writing side: the pending bytes leave as blocks of at most 65244
// payload bytes behind a 4-byte header, LZ4-compressed when that makes them
// strictly smaller.
#include <lz4.h>
#include <lz4frame.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "transport/zc_buffer.h"
#include "transport/zc_stream.h"

int ZCBuffer::compress_payload(int c, size_t n, size_t& out_len) {
    out_len = 0;
    if (c == kBlock) {
        if (!lz4_state_) {
            lz4_state_ = std::malloc(static_cast<size_t>(LZ4_sizeofState()));
            if (!lz4_state_) return -96;
        }
        int r = LZ4_compress_fast_extState(lz4_state_, reinterpret_cast<const char*>(wbuf_ + kHeaderSize),
                                           reinterpret_cast<char*>(scratch_ + kHeaderSize),
                                           static_cast<int>(n), static_cast<int>(kScratchRoom), 1);
        if (r > 0 && static_cast<size_t>(r) < n) out_len = static_cast<size_t>(r);
    } else if (c == kFrame) {
        size_t r = LZ4F_compressFrame(scratch_ + kHeaderSize, kScratchRoom, wbuf_ + kHeaderSize, n, nullptr);
        if (!LZ4F_isError(r) && r < n) out_len = r;
    }
    return 0;
}

int ZCBuffer::send_block(bool end_of_message) {
    if (!valid()) return -96;
    size_t n = static_cast<size_t>(wpos_ - (wbuf_ + kHeaderSize));
    if (n == 0) return 0;
    uint8_t* block = wbuf_;
    int c = 0;
    size_t packed = 0;
    int r = compress_payload(compression_, n, packed);
    if (r == 0 && packed > 0) {
        block = scratch_;
        c = compression_;
        n = packed;
    }
    if (r == 0) {
        block[0] = end_of_message ? 1 : 0;
        block[1] = static_cast<uint8_t>(c);
        block[2] = static_cast<uint8_t>(n >> 8);
        block[3] = static_cast<uint8_t>(n);
        r = stream_ ? stream_->write_exact(block, n + kHeaderSize) : -1;
    }
    if (r == 0 && end_of_message) {
        int f = stream_->flush();
        if (f < 0) r = f;
    }
    wpos_ = wbuf_ + kHeaderSize;
    return r;
}

int ZCBuffer::end_message() { return send_block(true); }

// A full block is held back until more bytes follow: if the message ends
// exactly on a block boundary, end_message still has that block to send with
// the end-of-message flag, so every message ends with a flagged block.
int ZCBuffer::write_bytes(const void* data, size_t length) {
    const uint8_t* src = static_cast<const uint8_t*>(data);
    while (length > 0) {
        if (wpos_ == wlimit_) {
            int r = send_block(false);
            if (r != 0) return r;
        }
        size_t n = std::min(length, static_cast<size_t>(wlimit_ - wpos_));
        std::memcpy(wpos_, src, n);
        wpos_ += n;
        src += n;
        length -= n;
    }
    return 0;
}
