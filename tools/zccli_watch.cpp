// zccli watch NAME...|DB|--all: current values as the server pushes them,
// one line per change, until Ctrl-C. A lost connection and its recovery
// show as lines of their own; the library reconnects by itself.
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include "zccli.h"
#include "zccli_format.h"
#include "zccli_status.h"
#include "zccli_time.h"

namespace zccli {

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

std::mutex print_mutex;

void print_value(int id, const char* name, const ZCTimedValue& v) {
    const int status = static_cast<unsigned short>(v.status);
    std::lock_guard lock(print_mutex);
    std::printf("%s  %-32s %14s  %s %s (id %d)\n", format_local(v.time).c_str(), name, format_value(v.value).c_str(),
                format_status(status).c_str(), quality_text(status), id);
    std::fflush(stdout);
}

void print_notice(int code) {
    std::lock_guard lock(print_mutex);
    if (code == ZC_ERR_COMM)
        std::printf("-- connection lost (%d); reconnecting in about 31 s\n", code);
    else if (code == ZC_ERR_RECONNECTED)
        std::printf("-- connection resumed; subscribed again\n");
    else
        std::printf("-- the server ended the subscription: error %d\n", code);
    std::fflush(stdout);
}

int on_row(void*, int id, const char* name, ZCTimedValue* v) {
    const std::string n = name ? name : "";
    if (id == 0 && (n == "NETWORK_ERROR" || n == "NETWORK_RESUME" || n == "ERROR"))
        print_notice(static_cast<int>(v->value));
    else
        print_value(id, n.c_str(), *v);
    return 0;
}

// Rows of a subscription by name, through the same printing.
int on_response(void*, service_t* response) {
    const int err = zc2_get_errno(response);
    ZCBaseObject* t = zc2_get_table(response);
    if (err != 0) {
        print_notice(err);
    } else if (t) {
        const int id = zc2_column_index(t, "ID"), gn = zc2_column_index(t, "GN");
        const int tm = zc2_column_index(t, "TM"), ds = zc2_column_index(t, "DS"), av = zc2_column_index(t, "AV");
        for (int64_t r = 0; r < zc2_row_count(t); ++r) {
            zc2_set_rowid(t, r);
            ZCTimedValue v{tm >= 0 ? zc2_column_double(t, tm) : 0,
                           static_cast<int16_t>(ds >= 0 ? zc2_column_int(t, ds) : 0),
                           av >= 0 ? zc2_column_double(t, av) : 0};
            const char* name = gn >= 0 ? zc2_column_string(t, gn) : "";
            print_value(id >= 0 ? static_cast<int>(zc2_column_int(t, id)) : 0, name ? name : "", v);
        }
    }
    zc2_free_response(response);
    return 0;
}

// Points or databases by name, with their current values first.
ZCAsync* open_by_name(ZCClient* client, const std::vector<std::string>& names, int& error) {
    service_t* request = zc2_new_request();
    ZCBaseObject* table = zc2_new_table("Realtime");
    if (!request || !table) {
        zc2_free_request(request);
        zc2_free_table(table);
        error = ZC_ERR_NO_MEMORY;
        return nullptr;
    }
    zc2_add_column(table, "*", VALUE_NULL, 0, 0, nullptr, nullptr);
    zc2_set_table(request, table);
    std::vector<const char*> keys;
    for (const std::string& n : names) keys.push_back(n.c_str());
    zc2_set_indices_string(request, "GN", static_cast<int>(keys.size()), keys.data());
    zc2_set_option(request, "Snapshot", "1");
    ZCAsync* a = zc2_open_async(client, request, on_response, nullptr, &error);
    if (!a && error == ZC_ERR_NOT_CONNECTED) zc2_free_request(request);  // still ours
    return a;
}

}  // namespace

int watch(ZCClient* client, const Options&, const std::vector<std::string>& args) {
    bool all = false;
    std::vector<std::string> names;
    for (const std::string& a : args) {
        if (a == "--all") all = true;
        else names.push_back(a);
    }
    if (all == !names.empty()) {
        std::fprintf(stderr, "zccli: watch takes point or database names, or --all\n");
        return kExitUsage;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    int error = 0;
    ZCAsync* a = all ? zc2_realtime_open_async(client, nullptr, 1, on_row, nullptr, &error)
                     : open_by_name(client, names, error);
    if (!a) {
        if (all && error == 0) std::fprintf(stderr, "zccli: the server has no databases to watch\n");
        else report_failure("subscribing", error);
        return kExitFailed;
    }
    while (!stop_requested) zc2_sleep(100);
    zc2_close_async(a);
    return kExitOk;
}

}  // namespace zccli
