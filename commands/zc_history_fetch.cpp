// Fetching the records of a history result: head chunk first, each chunk
// from its last record back to its first, so records come out in the
// reverse of their arrival (servers send them newest first).
#include "commands/zc_history_record.h"
#include "commands/zc_result.h"
#include "zcapi4.h"

extern "C" {

// Null outputs are skipped: a caller may want only some of the fields.
ZC_API int zc2_fetch_timed_value(ZCResult* result, double* time, short* status, double* value) {
    if (result == nullptr || result->kind != ZC_RESULT_VALUES) return ZC_ERR_INVALID;
    const uint8_t* record = result->fetch_backward();
    if (record == nullptr) return 0;
    double t = 0, v = value ? *value : 0;
    int16_t s = 0;
    zc_decode_timed_record(*result, record, t, s, v);
    if (time) *time = t;
    if (status) *status = s;
    if (value) *value = v;
    return 1;
}

ZC_API int zc2_fetch_timed_value_ex(ZCResult* result, int max, double* times, short* statuses,
                                    double* values, int* count_out) {
    if (result == nullptr || result->kind != ZC_RESULT_VALUES) return ZC_ERR_INVALID;
    if (count_out) *count_out = 0;
    if (result->cursor == nullptr) return 0;
    if (max > 0 && (times == nullptr || statuses == nullptr || values == nullptr))
        return ZC_ERR_INVALID;
    for (int i = 0; i < max; ++i) {
        const uint8_t* record = result->fetch_backward();
        if (record == nullptr) return 0;
        int16_t s = 0;
        zc_decode_timed_record(*result, record, times[i], s, values[i]);
        statuses[i] = s;
        if (count_out) ++*count_out;
    }
    return 1;
}

ZC_API int zc2_fetch_stat_value(ZCResult* result, ZCStatValue* stat) {
    if (result == nullptr || result->kind != ZC_RESULT_STATS) return ZC_ERR_INVALID;
    const uint8_t* record = result->fetch_backward();
    if (record == nullptr) return 0;
    ZCStatValue s{};
    zc_decode_stat_record(*result, record, s);
    if (stat) *stat = s;
    return 1;
}

}  // extern "C"
