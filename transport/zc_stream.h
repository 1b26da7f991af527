// ZCStream: the byte-stream abstraction every message passes through.
// Two streams exist: ZCSocketStream (a TCP connection) and ZCByteStream
// (memory handed in by the application). No operation throws.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZCSocket;

class ZCStream {
public:
    virtual ~ZCStream() = default;
    // The TCP endpoint behind the stream, or null.
    virtual ZCSocket* endpoint() = 0;
    // Reads at most `length` bytes: the count read (> 0) or -1.
    // (ZCByteStream reads exactly `length` and returns 0.)
    virtual int64_t read_some(void* buffer, size_t length) = 0;
    // Writes: `length` or -1.
    virtual int64_t write_some(const void* data, size_t length) = 0;
    // Reads exactly `length` bytes: 0 or -1.
    virtual int read_exact(void* buffer, size_t length) = 0;
    // Writes exactly `length` bytes: 0 or -1.
    virtual int write_exact(const void* data, size_t length) = 0;
    // The next byte (0-255) without consuming it, or a negative code
    // (-1 error, -2 timeout, -3 closed by the peer).
    virtual int peek_byte() = 0;
    virtual void reserved() = 0;
    // 0, or a negative code.
    virtual int flush() = 0;
    // Marks the stream as finished.
    virtual void close() = 0;
    // Non-zero when the stream is finished.
    virtual int is_closed() = 0;
};
