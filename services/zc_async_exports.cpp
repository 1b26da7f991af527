// The exported subscription calls: argument checks and no exception across
// the C interface.
#include <new>

#include "connection/zc_client.h"
#include "services/zc_async.h"
#include "services/zc_async_open.h"
#include "services/zc_async_requests.h"
#include "services/zc_async_subscribe.h"

extern "C" {

ZC_API ZCAsync* zc2_open_async(ZCClient* client, service_t* request, ZCAsyncCallback callback, void* user,
                               int* error) {
    // Each exported entry turns any exception into a null handle or an error code, so none crosses
    // the C interface.
    if (!client || !request || !callback || !error) return nullptr;
    bool taken = false;
    try {
        return zc::open_async(*client, request, callback, user, *error, taken);
    } catch (...) {  // std::bad_alloc, std::system_error (no thread)
        *error = ZC_ERR_NO_MEMORY;
        return nullptr;
    }
}

ZC_API void zc2_close_async(ZCAsync* handle) {
    // A null handle is ignored; after the call the handle is deleted and must not be used.
    if (handle) zc::async_close(handle);
}

// Any nonzero `subscribe` adds points, 0 removes them. A null `ids` still sends a change request
// with no keys and leaves the subscribed sets unchanged.
ZC_API int zc2_async_subscribe(ZCAsync* handle, unsigned int count, const int64_t* ids, int subscribe) {
    if (!handle) return ZC_ERR_INVALID;
    try {
        return zc::async_subscribe(*handle, count, ids, subscribe != 0);
    } catch (...) {
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API int zc2_async_subscribe_tags(ZCAsync* handle, unsigned int count, const char* const* names,
                                    int subscribe) {
    if (!handle) return ZC_ERR_INVALID;
    try {
        return zc::async_subscribe_tags(*handle, count, names, subscribe != 0);
    } catch (...) {
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API ZCAsync* zc2_ctrl_subcribe(ZCClient* client, int count, const int* ids, ZCAsyncCallback callback,
                                  void* user, int* error) {
    // A count of 0 or less is rejected here, unlike in zc2_async_subscribe. A null `names` passed
    // on makes ctrl_subscribe key the request by ids.
    if (!client || count <= 0 || !ids || !callback || !error) return nullptr;
    try {
        return zc::ctrl_subscribe(*client, count, ids, nullptr, callback, user, *error);
    } catch (...) {
        *error = ZC_ERR_NO_MEMORY;
        return nullptr;
    }
}

ZC_API ZCAsync* zc2_ctrl_subcribe_tags(ZCClient* client, int count, const char* const* names,
                                       ZCAsyncCallback callback, void* user, int* error) {
    if (!client || count <= 0 || !names || !callback || !error) return nullptr;
    try {
        return zc::ctrl_subscribe(*client, count, nullptr, names, callback, user, *error);
    } catch (...) {
        *error = ZC_ERR_NO_MEMORY;
        return nullptr;
    }
}

ZC_API ZCAsync* zc2_realtime_open_async(ZCClient* client, const char* type_filter, int snapshot,
                                        ZCRealtimeCallback callback, void* user, int* error) {
    // `type_filter` may be null (no filter); `snapshot` 0 leaves out the initial snapshot option.
    if (!client || !callback || !error) return nullptr;
    try {
        return zc::realtime_open(*client, type_filter, snapshot, callback, user, *error);
    } catch (...) {
        *error = ZC_ERR_NO_MEMORY;
        return nullptr;
    }
}

}  // extern "C"
