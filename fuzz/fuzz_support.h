// The fuzz targets' shared harness: input bytes framed as one message of
// blocks (so values straddle block edges) and read through a ZCBuffer over
// a ZCByteStream, as the readers see a server's reply.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"

// Appends `size` bytes as blocks of at most `block` payload bytes, the last
// with the end-of-message flag (an empty input is one empty last block).
inline void append_framed(std::vector<uint8_t>& out, const uint8_t* data, size_t size,
                          size_t block) {
    size_t at = 0;
    do {
        size_t n = std::min(size - at, block);
        out.push_back(at + n == size ? 1 : 0);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data + at, data + at + n);
        at += n;
    } while (at < size);
}

// The framed bytes and a buffer reading them; members in this order so the
// stream and buffer never outlive the bytes they read.
struct FramedInput {
    FramedInput(const uint8_t* data, size_t size, size_t block)
        : bytes(framed(data, size, block)), stream(bytes.data(), bytes.size()), in(&stream, 0) {}
    FramedInput(const FramedInput&) = delete;
    FramedInput& operator=(const FramedInput&) = delete;

    std::vector<uint8_t> bytes;
    ZCByteStream stream;
    ZCBuffer in;

private:
    static std::vector<uint8_t> framed(const uint8_t* data, size_t size, size_t block) {
        std::vector<uint8_t> out;
        append_framed(out, data, size, block);
        return out;
    }
};

// A stream that records what is written to it (and reads nothing).
struct MemorySink final : ZCStream {
    std::vector<uint8_t> bytes;
    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void*, size_t) override { return -1; }
    int64_t write_some(const void* d, size_t n) override {
        return write_exact(d, n) == 0 ? static_cast<int64_t>(n) : -1;
    }
    int read_exact(void*, size_t) override { return -1; }
    int write_exact(const void* d, size_t n) override {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + n);
        return 0;
    }
    int peek_byte() override { return -1; }
    void reserved() override {}
    int flush() override { return 0; }
    void close() override {}
    int is_closed() override { return 0; }
};
