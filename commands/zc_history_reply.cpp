// The two forms of a history reply's point data.
#include "commands/zc_history_reply.h"

#include <memory>
#include <new>

#include "commands/zc_history_record.h"
#include "commands/zc_result.h"
#include "zcapi4.h"

namespace {

// Takes a point's type byte: a refusal's code goes to `error`; otherwise the
// result learns its type, kind and record size. A later chunk of the same
// point must repeat the first one's type byte: records of two sizes in one
// result could not be walked.
int take_type(ZCBuffer& in, ZCResult& r, bool& seen, int8_t& first_type, int8_t type,
              int& error) {
    if (seen && type != first_type) return ZC_ERR_COMM;
    seen = true;
    first_type = type;
    if (type < 0) {
        uint32_t code = 0;
        if (in.read_u32(code) != 0) return ZC_ERR_COMM;
        error = static_cast<int32_t>(code);
        return 0;
    }
    const size_t size = zc_history_record_size(r.mode, type, r.time_format != 0);
    if (size == 0) return ZC_ERR_COMM;
    r.value_type = type;
    r.kind = zc_history_result_kind(r.mode);
    r.record_size = static_cast<int32_t>(size);
    error = 0;
    return 0;
}

// One counted block: n, then n records as a new chunk when n > 0. `more`
// tells whether the block had records.
int read_block(ZCBuffer& in, ZCResult& r, bool& more) {
    uint32_t word = 0;
    if (in.read_u32(word) != 0) return ZC_ERR_COMM;
    const int32_t n = static_cast<int32_t>(word);
    more = n > 0;
    if (!more) return 0;
    return r.read_chunk(in, static_cast<uint32_t>(n), ZCFetchOrder::Backward);
}

void mark_unanswered(int count, int* errors) {
    for (int i = 0; i < count; ++i) errors[i] = ZC_ERR_NO_OBJECT;
}

}  // namespace

int zc_read_history_tagged(ZCBuffer& in, ZCResult* const* results, int count, int* errors) {
    mark_unanswered(count, errors);
    std::unique_ptr<bool[]> seen(new (std::nothrow) bool[count > 0 ? count : 1]());
    std::unique_ptr<int8_t[]> types(new (std::nothrow) int8_t[count > 0 ? count : 1]());
    if (!seen || !types) return ZC_ERR_NO_MEMORY;
    for (;;) {
        uint8_t marker = 0, type = 0;
        uint32_t index = 0;
        if (in.read_u8(marker) != 0) return ZC_ERR_COMM;
        if (static_cast<int8_t>(marker) <= 0) break;
        if (in.read_u32(index) != 0 || index >= static_cast<uint32_t>(count) ||
            in.read_u8(type) != 0)
            return ZC_ERR_COMM;
        ZCResult& r = *results[index];
        int rc = take_type(in, r, seen[index], types[index], static_cast<int8_t>(type),
                           errors[index]);
        if (rc != 0) return rc;
        if (static_cast<int8_t>(type) < 0) continue;
        bool more = false;
        if ((rc = read_block(in, r, more)) != 0) return rc;
        r.cursor = r.head.get();
    }
    return 0;
}

int zc_read_history_points(ZCBuffer& in, ZCResult* const* results, int count, int* errors) {
    mark_unanswered(count, errors);
    for (int i = 0; i < count; ++i) {
        ZCResult& r = *results[i];
        uint8_t type = 0;
        bool seen = false;
        int8_t first = 0;
        if (in.read_u8(type) != 0) return ZC_ERR_COMM;
        int rc = take_type(in, r, seen, first, static_cast<int8_t>(type), errors[i]);
        if (rc != 0) return rc;
        if (static_cast<int8_t>(type) < 0) continue;
        for (bool more = true; more;)
            if ((rc = read_block(in, r, more)) != 0) return rc;
        r.cursor = r.head.get();
    }
    return 0;
}
