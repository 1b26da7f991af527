// Reading the items of a current-value reply.
#include "commands/zc_value_reply.h"

#include "commands/zc_value_record.h"
#include "zcapi4.h"

namespace {

// From this version on, an item without a value carries a 32-bit code.
constexpr int32_t kVersionWithCodes = 0x30100;
constexpr uint8_t kNoValue = 0x80;
constexpr uint8_t kTypeBits = 0x0F;

void read_item(ZCCursor& in, int32_t version, bool as_double, const ZCValueOutputs& out, size_t i) {
    const uint8_t tag = in.u8();
    if (!in.ok()) return;
    if (tag & kNoValue) {
        out.times[i] = 0;
        out.values[i] = 0;
        out.status[i] = static_cast<short>(0x8000);
        // Older servers say why only in the tag byte itself.
        int32_t code = static_cast<int8_t>(tag);
        if (version >= kVersionWithCodes) code = in.i32();
        out.last[i] = code;
        return;
    }
    // Types 5-15 carry no bytes and read as zeros; a server that sent bytes
    // for one would be caught by the end marker.
    const int type = tag & kTypeBits;
    const ZCValueRecord r = zc_read_value_record(in, type, as_double);
    out.times[i] = r.time;
    out.status[i] = r.status;
    out.values[i] = r.value;
    out.last[i] = out.types ? type : 0;
}

}  // namespace

ZCReplyPart zc_read_value_reply(ZCCursor& in, uint32_t count, int32_t server_version,
                                bool as_double, const ZCValueOutputs& out) {
    if (!zc_read_reply_head(in, count)) return ZCReplyPart::kHead;
    for (size_t i = 0; i < count && in.ok(); ++i) read_item(in, server_version, as_double, out, i);
    in.finish(true);
    return ZCReplyPart::kBody;
}
