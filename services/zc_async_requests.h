// zc2_ctrl_subcribe(_tags) and zc2_realtime_open_async without their C
// shells (they may throw std::bad_alloc; the exports catch it), and the
// realtime adapter's row walk.
#pragma once

#include "services/zc_async.h"

namespace zc {

// By ids when `ids` is given, else by names.
ZCAsync* ctrl_subscribe(ZCClient& client, int count, const int* ids, const char* const* names,
                        ZCAsyncCallback callback, void* user, int& error);
ZCAsync* realtime_open(ZCClient& client, const char* type_filter, int snapshot, ZCRealtimeCallback callback,
                       void* user, int& error);
// One realtime callback per row of the response ("ID", "GN", "TM", "DS",
// "AV" by their first two letters), or one for its error number.
void deliver_rows(ZCRealtimeCallback callback, void* user, service_t* response);

}  // namespace zc
