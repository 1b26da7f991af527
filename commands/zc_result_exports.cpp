// Measuring and freeing result sets. The alarm names are the same functions
// under a second name, not wrappers.
#include "commands/zc_result.h"
#include "zcapi4.h"

extern "C" {

ZC_API int zc2_num_rows(ZCResult* result) { return result == nullptr ? 0 : result->total; }

ZC_API int zc2_alarm_num_rows(ZCResult* result) __attribute__((alias("zc2_num_rows")));

// The destructor frees every chunk with its data and the span buffer.
ZC_API void zc2_free_result(ZCResult* result) { delete result; }

ZC_API void zc2_alarm_free_result(ZCResult* result) __attribute__((alias("zc2_free_result")));

}  // extern "C"
