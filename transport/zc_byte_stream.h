// ZCByteStream: reads a block of memory that the application hands in, so a
// stored message can be parsed with the same ZCBuffer as a live connection.
// It only reads; every write-side operation fails with -1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/zc_stream.h"

class ZCByteStream final : public ZCStream {
public:
    // The memory is not copied and must outlive the stream.
    ZCByteStream(const void* data, uint64_t size);

    ZCSocket* endpoint() override;
    // Copies exactly `length` bytes and returns 0 (not the count); -1
    // without copying when fewer bytes remain.
    int64_t read_some(void* buffer, size_t length) override;
    int64_t write_some(const void* data, size_t length) override;
    int read_exact(void* buffer, size_t length) override;
    int write_exact(const void* data, size_t length) override;
    int peek_byte() override;
    void reserved() override;
    int flush() override;
    // Moves the position to the end.
    void close() override;
    int is_closed() override;

    uint64_t position() const { return position_; }
    uint64_t size() const { return size_; }

private:
    const uint8_t* data_;
    uint64_t size_;
    uint64_t position_ = 0;
};
