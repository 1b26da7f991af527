// A read stream with a byte budget: it passes everything through to the
// stream below and, while armed, fails a read that would take more than the
// budget. A subscription reads pushed responses through it, so a server
// that keeps sending one response without end costs a bounded amount of
// memory and ends in a read failure instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/zc_stream.h"

class ZCCappedStream : public ZCStream {
public:
    explicit ZCCappedStream(ZCStream& below) : below_(below) {}

    // From now on at most `budget` bytes may be read.
    void arm(uint64_t budget) {
        armed_ = true;
        left_ = budget;
    }
    void disarm() { armed_ = false; }
    // The last read failed because the budget was spent.
    bool exhausted() const { return exhausted_; }

    ZCSocket* endpoint() override { return below_.endpoint(); }
    int64_t read_some(void* buffer, size_t length) override;
    int64_t write_some(const void* data, size_t length) override { return below_.write_some(data, length); }
    int read_exact(void* buffer, size_t length) override;
    int write_exact(const void* data, size_t length) override { return below_.write_exact(data, length); }
    int peek_byte() override { return below_.peek_byte(); }
    void reserved() override { below_.reserved(); }
    int flush() override { return below_.flush(); }
    void close() override { below_.close(); }
    int is_closed() override { return below_.is_closed(); }

private:
    // False (and exhausted) when `length` more bytes do not fit the budget.
    bool take(size_t length);

    ZCStream& below_;
    bool armed_ = false;
    bool exhausted_ = false;
    uint64_t left_ = 0;
};
