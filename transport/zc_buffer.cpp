// ZCBuffer: construction, destruction and the small state operations. The
// block writer, block reader and the two encodings live in their own files.
#include "transport/zc_buffer.h"

#include <lz4frame.h>

#include <cstdlib>

#include "transport/zc_stream.h"

namespace {
constexpr uint32_t kProtocolShift = 16;
constexpr uint32_t kProtocolMask = 3u << kProtocolShift;
}  // namespace

ZCBuffer::ZCBuffer() : ZCBuffer(nullptr, 0) {}

ZCBuffer::ZCBuffer(ZCStream* stream, uint32_t options) : stream_(stream), options_(options) {
    wbuf_ = static_cast<uint8_t*>(std::malloc(kCapacity));
    rbuf_ = static_cast<uint8_t*>(std::malloc(kCapacity));
    scratch_ = static_cast<uint8_t*>(std::malloc(kCapacity));
    if (!valid()) {
        // A buffer without memory keeps null positions: every space check
        // then fails and leads to send_block/read_block, which report -96.
        std::free(wbuf_);
        std::free(rbuf_);
        std::free(scratch_);
        wbuf_ = rbuf_ = scratch_ = nullptr;
        return;
    }
    wlimit_ = wbuf_ + kWriteLimit;
    reset(3);
}

ZCBuffer::~ZCBuffer() {
    if (options_ & kOwnsStream) delete stream_;
    std::free(wbuf_);
    std::free(rbuf_);
    std::free(scratch_);
    std::free(lz4_state_);
    if (frame_ctx_) LZ4F_freeDecompressionContext(static_cast<LZ4F_dctx*>(frame_ctx_));
}

bool ZCBuffer::valid() const { return wbuf_ && rbuf_ && scratch_; }

ZCStream* ZCBuffer::stream() const { return stream_; }

void ZCBuffer::set_stream(ZCStream* stream) { stream_ = stream; }

void ZCBuffer::reset(int which) {
    if (!valid()) return;
    if (which & 1) {
        rpos_ = rend_ = rbuf_;
        read_last_ = false;
    }
    if (which & 2) wpos_ = wbuf_ + kHeaderSize;
}

int ZCBuffer::set_compression(int mode) {
    if ((mode & 3) == 3) return -1;
    compression_ = mode & 3;
    return 0;
}

int ZCBuffer::compression() const { return compression_; }

void ZCBuffer::set_protocol_mode(int mode) {
    options_ = (options_ & ~kProtocolMask) | ((static_cast<uint32_t>(mode) & 3u) << kProtocolShift);
}

int ZCBuffer::protocol_mode() const { return static_cast<int>((options_ & kProtocolMask) >> kProtocolShift); }

uint32_t ZCBuffer::options() const { return options_; }

size_t ZCBuffer::available() const { return static_cast<size_t>(rend_ - rpos_); }
