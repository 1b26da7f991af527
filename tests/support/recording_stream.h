// A write-only stream over memory: keeps every byte a ZCBuffer writes and
// reads nothing. Tests, fuzz targets and benchmarks use it to see a message's
// wire bytes without a socket.
#pragma once

#include <cstdint>
#include <vector>

#include "transport/zc_stream.h"

class RecordingStream final : public ZCStream {
public:
    std::vector<uint8_t> written;
    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void*, size_t) override { return -1; }
    int64_t write_some(const void* d, size_t n) override {
        return write_exact(d, n) == 0 ? static_cast<int64_t>(n) : -1;
    }
    int read_exact(void*, size_t) override { return -1; }
    int write_exact(const void* d, size_t n) override {
        const uint8_t* p = static_cast<const uint8_t*>(d);
        written.insert(written.end(), p, p + n);
        return 0;
    }
    int peek_byte() override { return -1; }
    void reserved() override {}
    int flush() override { return 0; }
    void close() override {}
    int is_closed() override { return 0; }
};
