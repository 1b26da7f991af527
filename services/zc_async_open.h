// Opening a subscription (zc2_open_async without its C shell): the handle,
// or null with `error` set. `request_taken` tells whether the request now
// belongs to the subscription (released with it, or already released when
// null came back) or is still the caller's (no connection could be made).
#pragma once

#include "services/zc_async.h"

namespace zc {

ZCAsync* open_async(ZCClient& client, service_t* request, ZCAsyncCallback callback, void* user, int& error,
                    bool& request_taken);

}  // namespace zc
