// History record sizes, end alignment and record decoding.
#include "commands/zc_history_record.h"

#include <cmath>

#include "commands/zc_result.h"
#include "commands/zc_value_record.h"
#include "transport/zc_bytes.h"

namespace {

constexpr double kTicks = 1e7;            // the alignment works in 100 ns ticks
constexpr double kInt64Room = 9.2e18;     // below INT64_MAX, exactly representable region

enum class Form { None, Value, Double, Stat };

// Modes outside these three groups, such as 3 or 5-7, give None, so zc_history_record_size returns
// 0 for them and take_type treats the reply as malformed.
Form form_of(int32_t mode) {
    switch (mode) {
        case 0: case 1: case 2: case 4: return Form::Value;
        case 8: case 9: case 10: case 11: case 12: case 13: case 14: return Form::Double;
        case 15: return Form::Stat;
        default: return Form::None;
    }
}

// Truncation toward zero to 64 bits, refusing what would not fit (a plain
// conversion would be undefined there).
bool to_ticks(double seconds, int64_t& out) {
    const double scaled = seconds * kTicks;
    // The negated comparison also refuses NaN and infinities, because every comparison with NaN is
    // false.
    if (!(std::fabs(scaled) < kInt64Room)) return false;
    out = static_cast<int64_t>(scaled);
    return true;
}

}  // namespace

size_t zc_history_record_size(int32_t mode, int type_byte, bool as_double) {
    const size_t t = zc_time_width(as_double);
    switch (form_of(mode)) {
        case Form::Value: {
            const size_t width = zc_point_value_width(type_byte & 0x0F);
            // A value record is the time, a 16-bit status, then the point value; a point type with
            // no width makes the whole record unreadable.
            return width == 0 ? 0 : t + 2 + width;
        }
        case Form::Double: return t + 2 + 8;
        // Time, status, three doubles, two more times and three more doubles, 3t + 50 bytes in
        // all, in the same order zc_decode_stat_record walks them.
        case Form::Stat: return t + 2 + 3 * 8 + 2 * t + 3 * 8;
        default: return 0;
    }
}

int32_t zc_history_result_kind(int32_t mode) {
    return form_of(mode) == Form::Stat ? ZC_RESULT_STATS : ZC_RESULT_VALUES;
}

double zc_history_align_end(double begin, double end, double interval) {
    int64_t m = 0, span = 0;
    if (!to_ticks(interval, m) || m <= 0 || !to_ticks(end - begin, span)) return end;
    const int64_t r = span % m;  // C++ keeps the dividend's sign, as required
    // A negative span keeps r negative and an aligned span gives 0; both leave the end unchanged.
    if (r <= 0) return end;
    // Example: begin 0, end 10.5 and interval 4 give a span of 105000000 ticks and r of 25000000;
    // r / kTicks truncates to 2, so the end becomes 8.5.
    return end - static_cast<double>(r / static_cast<int64_t>(kTicks));
}

void zc_decode_timed_record(const ZCResult& result, const uint8_t* record, double& time,
                            int16_t& status, double& value) {
    const bool dbl = result.time_format != 0;
    time = zc_decode_time(record, dbl);
    record += zc_time_width(dbl);
    status = static_cast<int16_t>(zc_bytes::load16(record));
    record += 2;
    // Double-form records always hold an 8-byte double, whatever the type byte says.
    if (form_of(result.mode) == Form::Double) {
        value = zc_bytes::load_f64(record);
        return;
    }
    const int type = result.value_type & 0x0F;
    // An unknown point type leaves `value` as the caller passed it.
    if (zc_point_type_known(type)) value = zc_decode_point_value(record, type);
}

void zc_decode_stat_record(const ZCResult& result, const uint8_t* p, ZCStatValue& out) {
    const bool dbl = result.time_format != 0;
    const size_t t = zc_time_width(dbl);
    out.time = zc_decode_time(p, dbl);
    p += t;
    out.status = static_cast<int16_t>(zc_bytes::load16(p));
    p += 2;
    out.value1 = zc_bytes::load_f64(p);
    out.value2 = zc_bytes::load_f64(p + 8);
    out.value3 = zc_bytes::load_f64(p + 16);
    p += 24;
    out.time1 = zc_decode_time(p, dbl);
    out.time2 = zc_decode_time(p + t, dbl);
    p += 2 * t;
    out.value4 = zc_bytes::load_f64(p);
    out.value5 = zc_bytes::load_f64(p + 8);
    out.value6 = zc_bytes::load_f64(p + 16);
}
