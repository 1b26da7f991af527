// The server side's byte stream over an accepted socket. Besides plain
// reads and writes it
//  - follows the block headers of everything read through it, so the server
//    knows each received block's compression byte and whether the current
//    block ended a message (ZCBuffer reads whole blocks, never ahead), and
//  - can be given a write budget, after which it closes the connection
//    (the close-after-N-bytes fault).
#pragma once

#include <cstdint>
#include <functional>

#include "transport/zc_stream.h"

namespace zcsim {

class SimStream : public ZCStream {
public:
    explicit SimStream(int fd) : fd_(fd) {}

    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void* buffer, size_t length) override;
    int64_t write_some(const void* data, size_t length) override;
    int read_exact(void* buffer, size_t length) override;
    int write_exact(const void* data, size_t length) override;
    int peek_byte() override;
    void reserved() override {}
    int flush() override { return 0; }
    void close() override { closed_ = true; }
    int is_closed() override { return closed_ ? 1 : 0; }

    int fd() const { return fd_; }
    // Called with the compression byte of each block header read.
    void on_block(std::function<void(int)> callback) { on_block_ = std::move(callback); }
    // True when the last block header read had the end-of-message flag.
    bool last_block_ended_message() const { return last_eom_; }
    // Bytes that may still be written before the connection is shut down;
    // negative: no limit.
    void set_write_budget(int64_t bytes) { budget_ = bytes; }
    bool budget_exhausted() const { return budget_hit_; }

private:
    void track(const uint8_t* p, size_t n);

    int fd_;
    bool closed_ = false;
    std::function<void(int)> on_block_;
    uint8_t header_[4] = {};
    size_t header_len_ = 0;
    size_t payload_left_ = 0;
    bool last_eom_ = false;
    int64_t budget_ = -1;
    bool budget_hit_ = false;
};

}  // namespace zcsim
