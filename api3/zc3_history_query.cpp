// The history family: "Select" on "Archive" with "begin", "end",
// "interval" and "mode", differing only in a few options.
#include <cstdint>
#include <cstdio>

#include "api3/zc3_request.h"

namespace {

// Settings that tell the history calls apart. A default Family leaves "interval" as the caller
// gave it and sets no "Limit".
struct Family {
    const char* mode;
    bool stat = false;  // "interval" becomes end - begin
    bool limited = false;  // "Limit" = "0,<limit>"
    // This is read only when limited is set.
    int limit = 0;
};

// Which points to ask for. history prefers a non-null group and uses the id array only when the
// group is null.
struct Keys {
    const int* ids = nullptr;
    int count = 0;
    ZCBaseObject* group = nullptr;
};

// Steps run in this order: a table of all columns "*", then "begin", "end" and the caller's
// "interval"; "Limit" and the stat interval overwrite after those, and "mode" comes last. For
// stat, begin 1000 and end 4600 replace the given interval with 3600. The result is false as soon
// as any option is missing.
bool set_options(service_t* request, const Family& f, int begin, int end, int interval) {
    if (!zc3::attach_table(request, "Archive", true) || !zc3::set_time_option(request, "begin", begin) ||
        !zc3::set_time_option(request, "end", end) || !zc3::set_decimal_option(request, "interval", interval))
        return false;
    if (f.limited) {
        char text[24];
        // For example, limit 100 gives "0,100". 24 bytes hold "0," plus any int.
        std::snprintf(text, sizeof text, "0,%d", f.limit);
        zc2_set_option(request, "Limit", text);
        if (!zc2_get_option_value(request, "Limit")) return false;
    }
    // Wrapping like the server's own 32-bit seconds rather than overflowing.
    if (f.stat && !zc3::set_decimal_option(request, "interval",
                                           static_cast<int>(static_cast<uint32_t>(end) - static_cast<uint32_t>(begin))))
        return false;
    zc2_set_option(request, "mode", f.mode);
    return zc2_get_option_value(request, "mode") != nullptr;
}

// Builds the query but does not send it. result_of hands the request to make_result when every
// step succeeded, and frees it otherwise.
ZC3Result* history(ZCClient* server, const Family& f, int begin, int end, int interval, const Keys& keys) {
    service_t* request = zc3::new_request("Select");
    bool built = request && set_options(request, f, begin, end, interval);
    // An empty id array, or a group with no non-null names, sets no keys and still counts as
    // built.
    if (built) built = keys.group ? zc3::set_group_keys(request, keys.group) : zc3::set_id_keys(request, keys.ids, keys.count);
    return zc3::result_of(server, request, built);
}

const Family kRaw{"raw"};
const Family kPlot{"plot"};
const Family kSpan{"span"};
// Only this family replaces "interval" with end - begin.
const Family kStat{"stat", true};

// A raw query capped at limit rows through "Limit".
Family top(int limit) { return Family{"raw", false, true, limit}; }

}  // namespace

extern "C" {

// The unnamed int parameter is ignored, here and in every call below that has one.
ZC_API ZC3Result* zc3_get_raw_history(ZCClient* s, int, int begin, int end, int interval, const int* ids, int count) {
    return history(s, kRaw, begin, end, interval, {ids, count});
}

ZC_API ZC3Result* zc3_get_plot_history(ZCClient* s, int, int begin, int end, int interval, const int* ids, int count) {
    return history(s, kPlot, begin, end, interval, {ids, count});
}

ZC_API ZC3Result* zc3_get_span_history(ZCClient* s, int begin, int end, int interval, const int* ids, int count) {
    return history(s, kSpan, begin, end, interval, {ids, count});
}

ZC_API ZC3Result* zc3_get_stat_history(ZCClient* s, int begin, int end, int interval, const int* ids, int count) {
    return history(s, kStat, begin, end, interval, {ids, count});
}

// A snapshot is a raw query with begin and end both set to time and an interval of 1.
ZC_API ZC3Result* zc3_get_snap_history(ZCClient* s, int, int time, const int* ids, int count) {
    return history(s, kRaw, time, time, 1, {ids, count});
}

ZC_API ZC3Result* zc3_get_raw_top_history(ZCClient* s, int, int limit, int begin, int end, int interval,
                                          const int* ids, int count) {
    return history(s, top(limit), begin, end, interval, {ids, count});
}

ZC_API ZC3Result* zc3_get_raw_history_g(ZCClient* s, ZCBaseObject* g, int, int begin, int end, int interval) {
    return history(s, kRaw, begin, end, interval, {nullptr, 0, g});
}

ZC_API ZC3Result* zc3_get_plot_history_g(ZCClient* s, ZCBaseObject* g, int, int begin, int end, int interval) {
    return history(s, kPlot, begin, end, interval, {nullptr, 0, g});
}

ZC_API ZC3Result* zc3_get_span_history_g(ZCClient* s, ZCBaseObject* g, int begin, int end, int interval) {
    return history(s, kSpan, begin, end, interval, {nullptr, 0, g});
}

ZC_API ZC3Result* zc3_get_stat_history_g(ZCClient* s, ZCBaseObject* g, int begin, int end, int interval) {
    return history(s, kStat, begin, end, interval, {nullptr, 0, g});
}

ZC_API ZC3Result* zc3_get_snap_history_g(ZCClient* s, ZCBaseObject* g, int, int time) {
    return history(s, kRaw, time, time, 1, {nullptr, 0, g});
}

ZC_API ZC3Result* zc3_get_raw_top_history_g(ZCClient* s, ZCBaseObject* g, int, int limit, int begin, int end,
                                            int interval) {
    return history(s, top(limit), begin, end, interval, {nullptr, 0, g});
}

}  // extern "C"
