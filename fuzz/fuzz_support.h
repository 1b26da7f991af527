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

