// Memory of tables: a bump arena of blocks (buffer_allocator) and the plain
// heap allocator that stands in when an arena cannot be made (allocator_t).
//
// A table cuts everything it keeps (cursors, cell arrays, cell bytes) from
// its main arena, which never recycles: a cleared table hands its blocks to
// the free queue and reuses them. Results handed to callers (texts and value
// records of the cell accessors) come from the scratch arena, a bounded
// child that keeps at most three blocks in use, so a result stays valid
// until two further scratch blocks have been started after its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zc {

class allocator_t {
public:
    virtual ~allocator_t() = default;
    virtual size_t bytes_held() const { return 0; }
    virtual size_t bytes_total() const { return 0; }
    virtual void* alloc_scratch(size_t n);
    virtual void* alloc(size_t n);
    virtual void* alloc_zeroed(size_t n);
    virtual void release(void* p);
    virtual void reset_all() {}
    virtual void recycle_oldest() {}
    virtual void release_all() {}
    virtual bool is_arena() const { return false; }

    // The process-wide heap allocator. It lives as long as the process and
    // is never deleted by a table (tables compare against it).
    static allocator_t& fallback();
};

class buffer_allocator final : public allocator_t {
public:
    // configured <= 0: unbounded arena of 16384-byte blocks; otherwise a
    // bounded arena of blocks of `configured` bytes clamped to 1024..16384.
    // `with_scratch` gives it a bounded 4096-byte scratch child.
    explicit buffer_allocator(int configured, bool with_scratch = false);
    ~buffer_allocator() override;
    buffer_allocator(const buffer_allocator&) = delete;
    buffer_allocator& operator=(const buffer_allocator&) = delete;

    size_t bytes_held() const override { return held_; }
    size_t bytes_total() const override { return total_; }
    void* alloc_scratch(size_t n) override;
    void* alloc(size_t n) override;
    void* alloc_zeroed(size_t n) override;
    void release(void*) override {}
    void reset_all() override;
    void recycle_oldest() override;
    void release_all() override;
    bool is_arena() const override { return true; }

    size_t block_size() const { return block_size_; }
    size_t blocks_in_use() const { return in_use_.size(); }
    size_t blocks_free() const { return free_.size(); }
    buffer_allocator* scratch() const { return child_; }

private:
    struct Block {
        size_t size;
        uint8_t* data;
    };
    // A block of at least `size` bytes: the front of the free queue when it
    // is big enough, else a new one. Bounded arenas first recycle their
    // oldest block when more than two are in use.
    bool obtain(size_t size, Block& out);
    bool start_block();

    size_t block_size_;
    int configured_;
    size_t total_ = 0;
    size_t held_ = 0;
    uint8_t* pos_ = nullptr;
    uint8_t* end_ = nullptr;
    std::deque<Block> in_use_;  // oldest first
    std::deque<Block> free_;
    buffer_allocator* child_ = nullptr;
};

}  // namespace zc
