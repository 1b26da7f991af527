/*
 * Enforces the armed budget: read_exact claims its whole length up front through take, while
 * read_some shrinks each request to what is left and fails once nothing remains.
 */
#include "services/zc_capped_stream.h"

bool ZCCappedStream::take(size_t length) {
    exhausted_ = false;
    if (!armed_) return true;
    if (length > left_) {
        exhausted_ = true;
        return false;
    }
    left_ -= length;
    return true;
}

int64_t ZCCappedStream::read_some(void* buffer, size_t length) {
    if (armed_ && length > left_) length = static_cast<size_t>(left_);
    if (armed_ && length == 0) {
        exhausted_ = true;
        return -1;
    }
    const int64_t got = below_.read_some(buffer, length);
    // Only bytes actually received count against the budget.
    if (got > 0 && armed_) left_ -= static_cast<uint64_t>(got);
    return got;
}

int ZCCappedStream::read_exact(void* buffer, size_t length) {
    if (!take(length)) return -1;
    return below_.read_exact(buffer, length);
}
