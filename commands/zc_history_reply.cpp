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
void take_type(ZCCursor& in, ZCResult& r, bool& seen, int8_t& first_type, int8_t type, int& error) {
    if (seen && type != first_type) return void(in.fail(ZCReadError::kBadData));
    seen = true;
    first_type = type;
    if (type < 0) {
        const int32_t code = in.i32();
        if (in.ok()) error = code;
        return;
    }
    const size_t size = zc_history_record_size(r.mode, type, r.time_format != 0);
    if (size == 0) return void(in.fail(ZCReadError::kBadData));
    r.value_type = type;
    r.kind = zc_history_result_kind(r.mode);
    r.record_size = static_cast<int32_t>(size);
    error = 0;
}

// One counted block: n, then n records as a new chunk when n > 0. False
// when the block had no records (or the cursor failed).
bool read_block(ZCCursor& in, ZCResult& r) {
    const int32_t n = in.i32();
    if (!in.ok() || n <= 0) return false;
    return r.read_chunk(in, static_cast<uint32_t>(n), ZCFetchOrder::Backward);
}

void mark_unanswered(int count, int* errors) {
    for (int i = 0; i < count; ++i) errors[i] = ZC_ERR_NO_OBJECT;
}

void read_tagged(ZCCursor& in, ZCResult* const* results, int count, int* errors) {
    std::unique_ptr<bool[]> seen(new (std::nothrow) bool[count > 0 ? count : 1]());
    std::unique_ptr<int8_t[]> types(new (std::nothrow) int8_t[count > 0 ? count : 1]());
    if (!seen || !types) return void(in.fail(ZCReadError::kNoMemory));
    while (in.ok()) {
        const int8_t marker = in.i8();
        if (!in.ok() || marker <= 0) break;
        const uint32_t index = in.u32();
        const int8_t type = in.i8();
        if (!in.ok()) break;
        if (index >= static_cast<uint32_t>(count)) return void(in.fail(ZCReadError::kBadData));
        ZCResult& r = *results[index];
        take_type(in, r, seen[index], types[index], type, errors[index]);
        if (!in.ok() || type < 0) continue;
        read_block(in, r);
        r.cursor = r.head.get();
    }
}

void read_points(ZCCursor& in, ZCResult* const* results, int count, int* errors) {
    for (int i = 0; i < count && in.ok(); ++i) {
        ZCResult& r = *results[i];
        bool seen = false;
        int8_t first = 0;
        const int8_t type = in.i8();
        if (!in.ok()) break;
        take_type(in, r, seen, first, type, errors[i]);
        if (!in.ok() || type < 0) continue;
        while (read_block(in, r)) {
        }
        r.cursor = r.head.get();
    }
}

}  // namespace

ZCReplyPart zc_read_history_reply(ZCCursor& in, ZCHistoryForm form, ZCResult* const* results,
                                  int count, int* errors) {
    if (!zc_read_reply_head(in, static_cast<uint32_t>(count))) return ZCReplyPart::kHead;
    mark_unanswered(count, errors);
    if (form == ZCHistoryForm::kTagged) read_tagged(in, results, count, errors);
    else read_points(in, results, count, errors);
    in.finish(true);
    return ZCReplyPart::kBody;
}
