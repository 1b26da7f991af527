// Decoding alarm records and handing them out one by one, in the order the
// server sent them.
#include "commands/zc_alarm_record.h"
#include "commands/zc_value_record.h"
#include "connection/zc_command_frame.h"
#include "transport/zc_bytes.h"

namespace {

constexpr uint8_t kPointKind = 0x20;

// The "AV" of a value type; false for types that carry none.
bool alarm_value(const uint8_t* at, uint8_t type, int16_t status, double& value) {
    switch (type) {
        case kPointKind + ZC_POINT_AX:
        case kPointKind + ZC_POINT_R8: value = zc_bytes::load_f32(at); return true;
        case kPointKind + ZC_POINT_DX: value = status & 1; return true;
        case kPointKind + ZC_POINT_I2:
            value = static_cast<int16_t>(zc_bytes::load16(at));
            return true;
        case kPointKind + ZC_POINT_I4: value = static_cast<int32_t>(zc_bytes::load32(at)); return true;
        default: return false;
    }
}

}  // namespace

void zc_decode_alarm_record(const uint8_t* p, bool as_double, ZCAlarmValue& out) {
    const size_t t = zc_time_width(as_double);
    out.TM = zc_decode_time(p, as_double);
    out.TF = zc_decode_time(p + t, as_double);
    out.TA = zc_decode_time(p + 2 * t, as_double);
    const uint8_t* rest = p + 3 * t;
    out.ID = static_cast<int32_t>(zc_bytes::load32(rest));
    out.DS = static_cast<int16_t>(zc_bytes::load16(rest + 6));
    double value = 0;
    if (alarm_value(rest + 8, rest[4], out.DS, value)) out.AV = value;
}

ZCReplyPart zc_read_alarm_reply(ZCCursor& in, bool as_double, std::unique_ptr<ZCResult>& out) {
    const uint32_t count = zc_read_reply_head(in);
    if (!in.ok()) return ZCReplyPart::kHead;
    std::unique_ptr<ZCResult> result = zc_make_result();
    if (!result) {
        in.fail(ZCReadError::kNoMemory);
        return ZCReplyPart::kBody;
    }
    result->kind = ZC_RESULT_ALARMS;
    result->record_size = static_cast<int32_t>(zc_alarm_record_size(as_double));
    result->time_format = as_double ? 1 : 0;
    result->read_chunk(in, count, ZCFetchOrder::Forward);
    if (in.finish(true)) {
        result->cursor = result->head.get();
        out = std::move(result);
    }
    return ZCReplyPart::kBody;
}

extern "C" {

// The cursor is looked at before the kind, so a result with nothing left
// to fetch gives 0 whatever it holds.
ZC_API int zc2_alarm_fetch_value(ZCResult* result, ZCAlarmValue* value) {
    if (result == nullptr || value == nullptr) return ZC_ERR_INVALID;
    if (result->cursor == nullptr) return 0;
    if (result->kind != ZC_RESULT_ALARMS) return ZC_ERR_INVALID;
    const uint8_t* record = result->fetch_forward();
    if (record == nullptr) return 0;
    zc_decode_alarm_record(record, result->time_format != 0, *value);
    return 1;
}

}  // extern "C"
