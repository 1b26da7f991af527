// ZCResult: receiving chunks and walking them.
#include "commands/zc_result.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "zcapi4.h"

namespace {

// Bytes read from the wire per step while a chunk's storage grows.
constexpr size_t kReadStep = 64 * 1024;

// Grows `data` (holding `have` bytes, room for `capacity`) so that `need`
// bytes fit, doubling up to `limit` at most, so the last step ends at
// exactly `limit` bytes.
bool grow(std::unique_ptr<uint8_t[]>& data, size_t have, size_t& capacity, size_t need,
          size_t limit) {
    // When `need` already fits, nothing is allocated and the existing block and capacity stay as
    // they are.
    if (need <= capacity) return true;
    // The block at least doubles but never passes `limit`. For a 200 KiB chunk read in 64 KiB
    // steps, capacity goes 64 KiB, then 128 KiB, then min(200 KiB, 256 KiB) = 200 KiB, so the
    // final block is exactly the chunk's size.
    const size_t wanted = std::min(limit, std::max(need, capacity * 2));
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[wanted]);
    if (!bigger) return false;
    // On the first growth `data` is still empty, so nothing is copied from it.
    if (have != 0) std::memcpy(bigger.get(), data.get(), have);
    data = std::move(bigger);
    capacity = wanted;
    return true;
}

// Reads `length` bytes into a block of exactly that size, taking memory
// only for bytes that have arrived (at most one step ahead).
std::unique_ptr<uint8_t[]> read_growing(ZCCursor& in, size_t length) {
    std::unique_ptr<uint8_t[]> data;
    size_t have = 0;
    size_t capacity = 0;
    // The loop ends early as soon as the cursor fails, whether from a short read or from running
    // out of memory.
    while (have < length && in.ok()) {
        const size_t step = std::min(kReadStep, length - have);
        if (!grow(data, have, capacity, have + step, length)) {
            in.fail(ZCReadError::kNoMemory);
            break;
        }
        in.bytes(data.get() + have, step);
        have += step;
    }
    // After any failure the partial bytes are dropped, so the caller gets either a complete block
    // or null.
    if (!in.ok()) data.reset();
    return data;
}

}  // namespace

// Each assignment takes the next chunk out before the old head is deleted, so that head's own
// `next` is already empty and deleting it does not recurse.
ZCResult::~ZCResult() {
    while (head) head = std::move(head->next);
}

bool ZCResult::read_chunk(ZCCursor& in, uint32_t count, ZCFetchOrder order) {
    constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
    if (!in.ok()) return false;
    // `record_size` must be set before chunks are read; otherwise the length below would be
    // meaningless.
    if (record_size <= 0) return in.fail(ZCReadError::kBadData);
    // The multiplication is done in 64 bits, so 2^32-1 records of up to 2^31-1 bytes each cannot
    // wrap before the limit check.
    const uint64_t length = uint64_t{count} * static_cast<uint64_t>(record_size);
    if (count > kMax || length > kMax) return in.fail(ZCReadError::kOverCap);
    // Lengths the stream can no longer deliver are refused before any memory is taken.
    if (length > in.can_still_arrive()) return in.fail(ZCReadError::kShortData);
    std::unique_ptr<uint8_t[]> data = read_growing(in, static_cast<size_t>(length));
    if (!in.ok()) return false;
    const int rc = add_chunk(std::move(data), static_cast<int32_t>(count),
                             static_cast<int32_t>(length), order);
    if (rc == ZC_ERR_NO_MEMORY) return in.fail(ZCReadError::kNoMemory);
    // A -97 from add_chunk (the total would pass the int32 limit) is reported as kOverCap; a
    // successful add returns true.
    return rc == 0 || in.fail(ZCReadError::kOverCap);
}

int ZCResult::read_chunk(ZCBuffer& buffer, uint32_t count, ZCFetchOrder order) {
    ZCCursor in(buffer, ZCCursor::Bounds::kStream);
    read_chunk(in, count, order);
    return in.result(ZCReadScope::kCommand);
}

int ZCResult::add_chunk(std::unique_ptr<uint8_t[]> data, int32_t count, int32_t length,
                        ZCFetchOrder order) {
    if (record_size <= 0 || count < 0 ||
        int64_t{count} * record_size != int64_t{length} ||
        int64_t{total} + count > std::numeric_limits<int32_t>::max())
        return ZC_ERR_COMM;
    std::unique_ptr<ZCResultChunk> chunk(new (std::nothrow) ZCResultChunk());
    if (!chunk) return ZC_ERR_NO_MEMORY;
    chunk->count = count;
    chunk->data_length = length;
    chunk->data = std::move(data);
    // A backward chunk starts at its end because fetch_backward moves the pointer back before
    // handing out a record.
    chunk->read = order == ZCFetchOrder::Backward ? chunk->data_end() : chunk->data.get();
    chunk->next = std::move(head);
    head = std::move(chunk);
    // The tail is set only for the first chunk and stays on it as chunks are added in front.
    if (tail == nullptr) tail = head.get();
    total += count;
    return 0;
}

const uint8_t* ZCResult::fetch_backward() {
    const size_t size = static_cast<size_t>(record_size);
    while (cursor != nullptr) {
        const size_t left = static_cast<size_t>(cursor->read - cursor->data.get());
        // When fewer than one record is left before the read pointer, the walk moves on to the
        // chunk received earlier. The `size != 0` test stops a zero record size from returning the
        // same pointer forever.
        if (size != 0 && left >= size) {
            cursor->read -= size;
            return cursor->read;
        }
        // Once the walk passes the tail, the cursor is null and every later fetch returns null.
        cursor = cursor->next.get();
    }
    return nullptr;
}

const uint8_t* ZCResult::fetch_forward() {
    const size_t size = static_cast<size_t>(record_size);
    while (cursor != nullptr) {
        const size_t left = static_cast<size_t>(cursor->data_end() - cursor->read);
        if (size != 0 && left >= size) {
            const uint8_t* record = cursor->read;
            cursor->read += size;
            return record;
        }
        cursor = cursor->next.get();
    }
    return nullptr;
}

std::unique_ptr<ZCResult> zc_make_result() {
    return std::unique_ptr<ZCResult>(new (std::nothrow) ZCResult());
}
