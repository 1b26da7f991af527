// Adding and removing points of a running subscription. The handle's own
// request and sets follow, so a reconnect subscribes the current points
// again; the change itself goes out as a request of its own with
// "Subscribe" 1 or 0, written from the caller's thread.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "services/zc_async.h"
#include "services/zc_async_subscribe.h"

namespace zc {
namespace {

void add_ids(ZCAsync& a, const int64_t* ids, unsigned count) {
    service_t& r = *a.request;
    for (unsigned i = 0; i < count; ++i) {
        if (!a.ids.insert(ids[i]).second) continue;
        r.int_keys.push_back(ids[i]);
        if (r.key_kind != kKeysInt64)
            r.key_kind = ids[i] < INT32_MIN || ids[i] > INT32_MAX ? kKeysInt64 : kKeysInt32;
    }
}

void remove_ids(ZCAsync& a, const int64_t* ids, unsigned count) {
    service_t& r = *a.request;
    for (unsigned i = 0; i < count; ++i) {
        if (a.ids.erase(ids[i]) == 0) continue;
        std::erase(r.int_keys, ids[i]);
    }
}

void add_names(ZCAsync& a, const char* const* names, unsigned count) {
    service_t& r = *a.request;
    for (unsigned i = 0; i < count; ++i) {
        const char* n = names[i] ? names[i] : "";
        if (a.names.count(n)) continue;
        if (!add_text_key(r, n, std::strlen(n))) throw std::bad_alloc();
        a.names.insert(n);
    }
}

void remove_names(ZCAsync& a, const char* const* names, unsigned count) {
    service_t& r = *a.request;
    for (unsigned i = 0; i < count; ++i) {
        const char* n = names[i] ? names[i] : "";
        if (a.names.erase(n) == 0) continue;
        std::erase_if(r.text_keys, [&](char* t) {
            if (!t || std::strcmp(t, n) != 0) return false;
            r.text_key_size -= msgpack_string_size(std::strlen(t));
            std::free(t);
            return true;
        });
    }
}

// The change request: the handle's table (shared, not owned), the given
// keys, "Async" "1", "Action" "Select", "Subscribe" 1 or 0.
struct ChangeRequest {
    service_t m;
    ~ChangeRequest() { m.table = nullptr; }  // the table stays the handle's
};

void prepare(ChangeRequest& c, const service_t& request, bool add) {
    c.m.table = request.table;
    if (!request.table_name.empty()) set_option_text(c.m, "Table", request.table_name.c_str());
    set_option_text(c.m, "Async", "1");
    set_option_text(c.m, "Action", "Select");
    set_option_int(c.m, "Subscribe", add ? 1 : 0);
}

int send_change(ZCAsync& a, ChangeRequest& c) {
    int rc = zc2_write_request(&a.writer, &c.m);
    if (rc == 0) rc = zc2_flush_content(&a.writer);
    return rc;
}

}  // namespace

int async_subscribe(ZCAsync& a, unsigned count, const int64_t* ids, bool add) {
    ChangeRequest c;
    std::lock_guard w(a.writing);
    std::lock_guard l(a.lists);
    prepare(c, *a.request, add);
    set_int_keys(c.m, ids, ids ? count : 0);
    if (ids) (add ? add_ids : remove_ids)(a, ids, count);
    return send_change(a, c);
}

int async_subscribe_tags(ZCAsync& a, unsigned count, const char* const* names, bool add) {
    ChangeRequest c;
    std::lock_guard w(a.writing);
    std::lock_guard l(a.lists);
    prepare(c, *a.request, add);
    c.m.key_kind = kKeysText;
    for (unsigned i = 0; names && i < count; ++i) {
        const char* n = names[i] ? names[i] : "";
        if (!add_text_key(c.m, n, std::strlen(n))) return ZC_ERR_NO_MEMORY;
    }
    if (names) (add ? add_names : remove_names)(a, names, count);
    return send_change(a, c);
}

}  // namespace zc
