// The two ready-made subscriptions: control changes of given points, and
// the current values of every point through the realtime adapter.
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "connection/zc_client.h"
#include "schema/zc_node.h"
#include "schema/zc_resolve_name.h"
#include "services/zc_async.h"
#include "services/zc_async_open.h"
#include "services/zc_async_requests.h"

namespace zc {
namespace {

// A request for table "Realtime" with the one column "*".
service_t* realtime_request() {
    // The request is owned by the unique_ptr until it is returned. A missing table becomes
    // std::bad_alloc, which the exports turn into ZC_ERR_NO_MEMORY.
    std::unique_ptr<service_t> m(new service_t);
    ZCBaseObject* t = zc2_new_table("Realtime");
    if (!t) throw std::bad_alloc();
    zc2_set_table(m.get(), t);
    zc2_add_column(t, "*", VALUE_NULL, 0, 0, nullptr, nullptr);
    return m.release();
}

// Opens with a request made here: it is released when the opening could
// not take it.
ZCAsync* open_made(ZCClient& client, service_t* request, ZCAsyncCallback callback, void* user, int& error) {
    // `taken` says whether open_async now owns the request. If it does not, the request is deleted
    // here, on both the return and the rethrow path.
    bool taken = false;
    try {
        ZCAsync* a = open_async(client, request, callback, user, error, taken);
        if (!taken) delete request;
        return a;
    } catch (...) {
        if (!taken) delete request;
        throw;
    }
}

// The names of the primary connection's databases, in name order.
std::vector<std::string> database_names(ZCClient& client) {
    std::vector<std::string> out;
    std::shared_ptr<ZCRoot> tree = zc_objects::tree_of(*client.primary);
    // With no object tree the list is empty, and realtime_open then returns null.
    if (!tree) return out;
    std::vector<ZCObjectImpl*> children;
    {
        std::lock_guard<std::recursive_mutex> lock(client.primary->tree_lock);
        tree->list_children(children, false);
    }
    for (const ZCObjectImpl* c : children) out.push_back(c->name());
    return out;
}

// The application's realtime callback and user pointer. The subscription receives it as its own
// `user`, and release_target frees it at close.
struct RealtimeTarget {
    ZCRealtimeCallback callback;
    void* user;
};

void release_target(void* user) { delete static_cast<RealtimeTarget*>(user); }

// Every pushed response is turned into per-row callbacks and then freed here, so the application
// never owns it.
int realtime_adapter(void* user, service_t* response) {
    const RealtimeTarget& target = *static_cast<RealtimeTarget*>(user);
    deliver_rows(target.callback, target.user, response);
    zc2_free_response(response);
    return 0;
}

}  // namespace

ZCAsync* ctrl_subscribe(ZCClient& client, int count, const int* ids, const char* const* names,
                        ZCAsyncCallback callback, void* user, int& error) {
    service_t* m = realtime_request();
    if (ids) {
        // Ids are widened to int64 for zc2_set_indices.
        std::vector<int64_t> wide(ids, ids + count);
        zc2_set_indices(m, "", count, wide.data());
    } else {
        zc2_set_indices_string(m, "", count, names);
    }
    zc2_set_option_int(m, "Control", 1);
    zc2_set_option_int(m, "Snapshot", 1);
    return open_made(client, m, callback, user, error);
}

ZCAsync* realtime_open(ZCClient& client, const char* type_filter, int snapshot, ZCRealtimeCallback callback,
                       void* user, int& error) {
    if (!client.primary || !client.primary->ready()) {
        error = ZC_ERR_NOT_CONNECTED;
        return nullptr;
    }
    // One text key per database name, under key column "GN".
    const std::vector<std::string> names = database_names(client);
    if (names.empty()) return nullptr;
    std::vector<const char*> texts;
    for (const std::string& n : names) texts.push_back(n.c_str());
    service_t* m = realtime_request();
    zc2_set_indices_string(m, "GN", static_cast<int>(texts.size()), texts.data());
    if (type_filter) zc2_add_filter(m, "type", 0, type_filter, 0);
    if (snapshot) zc2_set_option(m, "Snapshot", "1");
    // The target is freed by the unique_ptr if opening fails. On success, ownership passes to the
    // close callback, set in the same statement as the release.
    std::unique_ptr<RealtimeTarget> target(new RealtimeTarget{callback, user});
    ZCAsync* a = open_made(client, m, realtime_adapter, target.get(), error);
    if (a) a->close_callback = release_target, target.release();
    return a;
}

void deliver_rows(ZCRealtimeCallback callback, void* user, service_t* response) {
    // One value is reused for all rows. A column absent from the response leaves its field at 0
    // for every row.
    ZCTimedValue v{0, 0, 0};
    const int err = zc2_get_errno(response);
    // An error response gives a single callback with id 0, the current time in seconds, and the
    // error number as value; -97 and -90 get their own texts, any other number "ERROR".
    if (err != 0) {
        v.time = static_cast<double>(std::time(nullptr));
        v.value = err;
        const char* text = err == -97 ? "NETWORK_ERROR" : err == -90 ? "NETWORK_RESUME" : "ERROR";
        callback(user, 0, text, &v);
        return;
    }
    ZCBaseObject* t = zc2_get_table(response);
    if (!t) return;
    int id = -1, gn = -1, tm = -1, ds = -1, av = -1;
    for (int c = 0; c < zc2_column_count(t); ++c) {
        const char* n = zc2_column_name(t, c);
        if (!n || std::strlen(n) < 2) continue;
        // Columns are matched by their first two letters and the first match wins. For example,
        // columns "IDX" then "ID" give id the index of "IDX".
        int* slot = !std::strncmp(n, "ID", 2) ? &id : !std::strncmp(n, "GN", 2) ? &gn
                  : !std::strncmp(n, "TM", 2) ? &tm : !std::strncmp(n, "DS", 2) ? &ds
                  : !std::strncmp(n, "AV", 2) ? &av : nullptr;
        if (slot && *slot < 0) *slot = c;
    }
    for (int64_t r = 0; r < zc2_row_count(t); ++r) {
        // Selects the row that the following column reads return.
        zc2_set_rowid(t, r);
        // Without an "ID" or "GN" column the row carries id 0 and an empty
        // name; the callback always gets a text.
        const int point = id >= 0 ? static_cast<int>(zc2_column_int(t, id)) : 0;
        std::string name = gn >= 0 && zc2_column_string(t, gn) ? zc2_column_string(t, gn) : "";
        if (tm >= 0) v.time = zc2_column_double(t, tm);
        if (ds >= 0) v.status = static_cast<int16_t>(zc2_column_int(t, ds));
        if (av >= 0) v.value = zc2_column_double(t, av);
        callback(user, point, name.c_str(), &v);
    }
}

}  // namespace zc
