// The heap fallback and the block arena.
#include "table/zc_allocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zc {
namespace {

// Block size bounds for clamp_block, and the fixed block size of the scratch child.
constexpr size_t kMaxBlock = 16384;
constexpr size_t kMinBlock = 1024;
constexpr size_t kScratchBlock = 4096;
// A request that does not fit the current block gets a block of its own
// when more than this much of the current one would otherwise be wasted.
constexpr size_t kWasteLimit = 256;

// Rounds up to a multiple of 8: 1 gives 8, 9 gives 16, 16 stays 16.
size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

// 0 or less gives 16384; 500 gives 1024; 20000 gives 16384; 4096 stays.
size_t clamp_block(int configured) {
    if (configured <= 0) return kMaxBlock;
    const auto n = static_cast<size_t>(configured);
    return n < kMinBlock ? kMinBlock : (n > kMaxBlock ? kMaxBlock : n);
}

}  // namespace

// A zero-byte request is raised to 1 because malloc(0) may return null.
void* allocator_t::alloc_scratch(size_t n) { return std::malloc(n ? n : 1); }
void* allocator_t::alloc(size_t n) { return std::malloc(n ? n : 1); }
void* allocator_t::alloc_zeroed(size_t n) { return std::calloc(n ? n : 1, 1); }
void allocator_t::release(void* p) { std::free(p); }

allocator_t& allocator_t::fallback() {
    // Never destroyed: tables may still point at it while statics go away.
    static allocator_t* instance = new allocator_t;
    return *instance;
}

buffer_allocator::buffer_allocator(int configured, bool with_scratch)
    : block_size_(clamp_block(configured)), configured_(configured) {
    // nothrow: if the child cannot be made child_ stays null and alloc_scratch returns nullptr.
    if (with_scratch) child_ = new (std::nothrow) buffer_allocator(static_cast<int>(kScratchBlock));
}

buffer_allocator::~buffer_allocator() {
    release_all();
    delete child_;
}

bool buffer_allocator::obtain(size_t size, Block& out) {
    // Only bounded arenas recycle: with three or more blocks in use the oldest goes to the free
    // queue first, so in_use_ stays at most three after a push.
    if (configured_ > 0 && in_use_.size() > 2) recycle_oldest();
    // Only the front of the free queue is tried; if it is too small a new block is malloc'd even
    // when a later free block would fit.
    if (!free_.empty() && free_.front().size >= size) {
        out = free_.front();
        free_.pop_front();
    } else {
        auto* data = static_cast<uint8_t*>(std::malloc(size));
        if (!data) return false;
        out = Block{size, data};
        // total_ counts every malloc'd byte, held_ only the bytes of blocks in use.
        total_ += size;
    }
    held_ += out.size;
    return true;
}

bool buffer_allocator::start_block() {
    Block b{};
    if (!obtain(block_size_, b)) return false;
    in_use_.push_back(b);
    pos_ = b.data;
    end_ = b.data + b.size;
    return true;
}

void* buffer_allocator::alloc(size_t n) {
    n = round8(n ? n : 1);
    if (pos_ == end_ && !start_block()) return nullptr;
    const auto left = static_cast<size_t>(end_ - pos_);
    // Served from the current block only while smaller than the space left; a request equal to it
    // takes the paths below.
    if (n < left) {
        void* p = pos_;
        pos_ += n;
        return p;
    }
    // Example with 16384-byte blocks: 1000 bytes left and a 2000-byte request gets its own block
    // and the current one keeps serving; 100 left and 200 asked abandons those 100 bytes for a
    // fresh block.
    if (n > block_size_ || left > kWasteLimit) {
        Block b{};
        if (!obtain(n, b)) return nullptr;
        // Recycling may have taken the current block away; it stays current
        // only while it is still in use.
        if (in_use_.empty() || in_use_.back().data + in_use_.back().size != end_) {
            in_use_.push_back(b);
            pos_ = end_ = nullptr;
        } else {
            // Inserted before the back so the current block stays last, which the check above
            // relies on.
            in_use_.insert(in_use_.end() - 1, b);
        }
        return b.data;
    }
    if (!start_block()) return nullptr;
    void* p = pos_;
    pos_ += n;
    return p;
}

void* buffer_allocator::alloc_zeroed(size_t n) {
    void* p = alloc(n);
    if (p) std::memset(p, 0, n);
    return p;
}

void* buffer_allocator::alloc_scratch(size_t n) { return child_ ? child_->alloc(n) : nullptr; }

void buffer_allocator::recycle_oldest() {
    if (in_use_.empty()) return;
    const Block b = in_use_.front();
    in_use_.pop_front();
    held_ -= b.size;
    free_.push_back(b);
    // If the recycled block was the current one, the bump pointers are dropped so the next alloc
    // starts a new block.
    if (b.data + b.size == end_) pos_ = end_ = nullptr;
}

void buffer_allocator::reset_all() {
    // Blocks move to the free queue and their memory is kept; total_ does not change.
    for (const Block& b : in_use_) free_.push_back(b);
    in_use_.clear();
    held_ = 0;
    pos_ = end_ = nullptr;
}

void buffer_allocator::release_all() {
    for (const Block& b : in_use_) std::free(b.data);
    for (const Block& b : free_) std::free(b.data);
    in_use_.clear();
    free_.clear();
    held_ = total_ = 0;
    pos_ = end_ = nullptr;
}

}  // namespace zc
