/*
 * Serves reads from a caller-owned memory block, copying forward from a position that only moves
 * toward the size; every write, peek and flush fails, and close() jumps the position to the end.
 */
#include "transport/zc_byte_stream.h"

#include <cstring>

ZCByteStream::ZCByteStream(const void* data, uint64_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

ZCSocket* ZCByteStream::endpoint() { return nullptr; }

int64_t ZCByteStream::read_some(void* buffer, size_t length) {
    return read_exact(buffer, length);
}

int ZCByteStream::read_exact(void* buffer, size_t length) {
    if (length > size_ - position_) return -1;
    if (length == 0) return 0;
    std::memcpy(buffer, data_ + position_, length);
    position_ += length;
    return 0;
}

int64_t ZCByteStream::write_some(const void*, size_t) { return -1; }
int ZCByteStream::write_exact(const void*, size_t) { return -1; }
int ZCByteStream::peek_byte() { return -1; }
void ZCByteStream::reserved() {}
int ZCByteStream::flush() { return -1; }
void ZCByteStream::close() { position_ = size_; }
// An empty stream, including one made from null data, reports closed from the start.
int ZCByteStream::is_closed() { return position_ == size_ ? 1 : 0; }
