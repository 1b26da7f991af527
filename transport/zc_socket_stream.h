// ZCSocketStream: a ZCStream over a TCP endpoint. It does not own the
// endpoint (the connection does) and is not reopened on reconnect: its closed
// flag only records what close() or is_closed() saw. Every failure of a read
// or write is -1; peek_byte passes -1, -2 and -3 through. A closed stream
// fails every read and write with -1 without touching the socket.
#pragma once

#include <cstdint>

#include "transport/zc_stream.h"

struct ZCSocket;

class ZCSocketStream : public ZCStream {
public:
    ZCSocketStream() = default;  // closed, unbound
    ~ZCSocketStream() override;  // only marks the stream closed
    ZCSocketStream(const ZCSocketStream&) = delete;
    ZCSocketStream& operator=(const ZCSocketStream&) = delete;

    // Binds the stream to `socket`; closed exactly when `socket` is null.
    void bind(ZCSocket* socket);

    ZCSocket* endpoint() override;
    int64_t read_some(void* buffer, size_t length) override;
    int64_t write_some(const void* data, size_t length) override;
    int read_exact(void* buffer, size_t length) override;
    int write_exact(const void* data, size_t length) override;
    int peek_byte() override;
    void reserved() override;
    int flush() override;
    void close() override;
    int is_closed() override;

private:
    bool usable() const { return closed_ == 0 && socket_ != nullptr; }

    uint8_t closed_ = 1;            // 1 = closed
    ZCSocket* socket_ = nullptr;    // not owned
};
