// Arbitrary bytes as what a peer sends: the first read of a connection over a
// socket-like stream that delivers a few bytes at a time, then blocks (every
// compression byte) and byte reads over a memory stream until the input runs
// out. No crash, no leak, no read past the input.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"

namespace {
// Hands out at most `chunk` bytes per read_some, as recv may.
class TrickleStream : public ZCStream {
public:
    TrickleStream(const uint8_t* data, size_t size, size_t chunk) : data_(data), size_(size), chunk_(chunk) {}
    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void* buffer, size_t length) override {
        size_t n = std::min({length, size_ - pos_, chunk_});
        if (n == 0) return -1;
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return static_cast<int64_t>(n);
    }
    int64_t write_some(const void*, size_t length) override { return static_cast<int64_t>(length); }
    int read_exact(void* buffer, size_t length) override {
        if (length > size_ - pos_) return -1;
        if (length) std::memcpy(buffer, data_ + pos_, length);
        pos_ += length;
        return 0;
    }
    int write_exact(const void*, size_t) override { return 0; }
    int peek_byte() override { return pos_ < size_ ? data_[pos_] : -3; }
    void reserved() override {}
    int flush() override { return 0; }
    void close() override { pos_ = size_; }
    int is_closed() override { return pos_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t chunk_;
};

// Alternates byte reads of assorted sizes with whole-block reads.
void drain(ZCBuffer& buf, uint8_t control) {
    static const size_t sizes[] = {1, 3, 8, 300, 65536, 70000};
    std::vector<uint8_t> out(70000);
    for (int step = 0; step < 64; ++step) {
        int r;
        if ((control >> (step % 8)) & 1) {
            r = buf.read_block();
        } else {
            r = buf.read_bytes(out.data(), sizes[step % 6]);
        }
        if (r != 0) return;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    ++data;
    --size;
    {
        TrickleStream s(data, size, 1 + (control & 3));
        ZCBuffer buf(&s, 0);
        int out = 0;
        uint8_t raw = 0;
        if (buf.read_first(out) == 0) {
            if (out != 1) buf.read_raw_byte(raw);
            uint8_t acked[4];
            if (control & 0x80) buf.read_acknowledged(acked, sizeof acked);
            drain(buf, control);
        }
    }
    {
        ZCByteStream s(data, size);
        ZCBuffer buf(&s, 0);
        drain(buf, control);
    }
    return 0;
}
