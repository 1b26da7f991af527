// The paged top read: at most `max count` records of one point straight
// into the caller's arrays, asked for page by page (kind 0x29 whatever the
// server version, one point per request, replies point by point) so that no
// single request covers more than the records still wanted.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "commands/zc_history_record.h"
#include "commands/zc_history_reply.h"
#include "commands/zc_item_routing.h"
#include "commands/zc_result.h"
#include "commands/zc_value_record.h"
#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_routing.h"
#include "zcapi4.h"

namespace {

constexpr char kHeadError[] = "get_history_top: read head error\n";
constexpr char kEndError[] = "get_history_top: read end erorr\n";
constexpr int kMinRawPage = 7200;  // seconds: raw and arch pages are never shorter

struct TopQuery {
    int32_t id = 0;
    std::string name;  // upper-cased; empty by id
    bool by_name = false;
    uint16_t database = 0;
    int32_t mode = 0;
    int interval = 0;
    double* times = nullptr;
    short* statuses = nullptr;
    double* values = nullptr;
};

// Seconds one page may cover when `remaining` records are still wanted.
double page_span(const TopQuery& q, double begin, double end, int remaining) {
    const double slots = std::floor((end - begin) / q.interval + 1);
    const int64_t h = slots >= double(INT_MAX) ? INT_MAX : static_cast<int64_t>(slots);
    if ((q.mode == 0 || q.mode == 4) && q.interval == 1) {
        const int64_t wanted = std::min<int64_t>(12 * int64_t{remaining}, h);
        return static_cast<double>(std::max<int64_t>(wanted, kMinRawPage));
    }
    return static_cast<double>(std::min<int64_t>(remaining, h) * q.interval);
}

int send_page(ZCCommand& cmd, const TopQuery& q, double begin, double page_end) {
    const bool dbl = cmd.connection().time_as_double;
    ZCBuffer& b = cmd.buffer();
    ZCRequestHead head;
    head.kind = 0x29;
    head.database = q.database;
    head.by_name = q.by_name ? 1 : 0;
    head.count = 1;
    cmd.head(head);
    int rc = q.by_name ? b.write_string(q.name) : b.write_u32(static_cast<uint32_t>(q.id));
    if (rc == 0) rc = b.write_u32(static_cast<uint32_t>(q.mode));
    if (rc == 0) rc = b.write_u32(0);
    if (rc == 0) rc = zc_write_time(b, dbl, begin);
    if (rc == 0) rc = zc_write_time(b, dbl, page_end);
    if (rc == 0) rc = b.write_u32(static_cast<uint32_t>(q.interval));  // always 32 bits
    cmd.track(rc);
    return cmd.send();
}

// Copies the page's records in fetch order into the free places; the rest
// of the page is dropped.
int copy_page(ZCResult& r, const TopQuery& q, int at, int room) {
    int copied = 0;
    if (r.kind != ZC_RESULT_VALUES) return 0;
    while (copied < room) {
        const uint8_t* record = r.fetch_backward();
        if (record == nullptr) break;
        int16_t s = 0;
        double v = 0;
        zc_decode_timed_record(r, record, q.times[at + copied], s, v);
        q.statuses[at + copied] = s;
        q.values[at + copied] = v;
        ++copied;
    }
    return copied;
}

// One page: request, reply, copy. 0 with `copied` set, or the failure code.
int read_page(ZCConnection* c, const TopQuery& q, double begin, double page_end, int at,
              int room, int& copied) {
    ZCCommand cmd(c);
    int rc = cmd.begin();
    if (rc == 0) rc = send_page(cmd, q, begin, page_end);
    if (rc != 0) return rc;
    std::unique_ptr<ZCResult> r = zc_make_result();
    if (!r) return cmd.fail_with(ZC_ERR_NO_MEMORY, nullptr);
    r->mode = q.mode;
    r->time_format = cmd.connection().time_as_double ? 1 : 0;
    ZCResult* list[1] = {r.get()};
    int error = 0;
    const ZCReplyPart reached = zc_read_history_reply(cmd.reply(), ZCHistoryForm::kPoints, list, 1, &error);
    if ((rc = cmd.conclude(reached, kHeadError, kEndError)) != 0) return rc;
    copied = copy_page(*r, q, at, room);
    return 0;
}

int top_read(ZCConnection* c, const TopQuery& q, double begin, double end, int max_count,
             int* count_out) {
    const double step = c != nullptr && c->time_as_double ? 0.001 : 1;
    int remaining = max_count;
    for (;;) {
        const double page_end = std::min(begin + page_span(q, begin, end, remaining), end);
        int copied = 0;
        const int rc = read_page(c, q, begin, page_end, max_count - remaining, remaining, copied);
        if (rc != 0) return rc;
        remaining -= copied;
        if (remaining <= 0) break;
        begin = page_end + step;
        if (!(end > begin)) break;
    }
    if (count_out) *count_out = max_count - remaining;
    return 0;
}

// Step 1 of both forms: 0 to go on, 1 for "nothing to do", or a code.
int check_arguments(int mode, double begin, double end, int interval, int max_count,
                    double* times, short* statuses, double* values, int* count_out) {
    if (count_out) *count_out = 0;
    if (max_count < 1 || begin >= end) return 1;
    if (!times || !statuses || !values || static_cast<unsigned>(mode) > 14) return ZC_ERR_NO_OBJECT;
    // A page must move forward: without a positive interval it would not.
    if (interval < 1 || !std::isfinite(begin) || !std::isfinite(end)) return ZC_ERR_NO_OBJECT;
    return 0;
}

TopQuery make_query(int mode, int interval, double* times, short* statuses, double* values) {
    TopQuery q;
    q.mode = mode;
    q.interval = interval;
    q.times = times;
    q.statuses = statuses;
    q.values = values;
    return q;
}

}  // namespace

extern "C" {

ZC_API int zc2_get_histroy_top_byid(ZCClient* client, int id, int mode, double begin, double end,
                                    int interval, int max_count, double* times, short* statuses,
                                    double* values, int* count_out) {
    int rc = check_arguments(mode, begin, end, interval, max_count, times, statuses, values,
                             count_out);
    if (rc != 0) return rc == 1 ? 0 : rc;
    if (client == nullptr) return ZC_ERR_INVALID;
    try {
        TopQuery q = make_query(mode, interval, times, statuses, values);
        q.id = id;
        q.database = zc_database_of_id(id);
        return top_read(route_by_id(*client, id), q, begin, end, max_count, count_out);
    } catch (...) {  // std::bad_alloc while opening a routed connection
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API int zc2_get_histroy_top_byname(ZCClient* client, const char* name, int mode, double begin,
                                      double end, int interval, int max_count, double* times,
                                      short* statuses, double* values, int* count_out) {
    int rc = check_arguments(mode, begin, end, interval, max_count, times, statuses, values,
                             count_out);
    if (rc != 0) return rc == 1 ? 0 : rc;
    if (name == nullptr) return ZC_ERR_NO_OBJECT;
    if (client == nullptr) return ZC_ERR_INVALID;
    try {
        TopQuery q = make_query(mode, interval, times, statuses, values);
        q.by_name = true;
        for (const char* p = name; *p; ++p)  // a-z only: other bytes stay as they are
            q.name.push_back(*p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p);
        if (q.name.size() > kZCMaxWireName) return ZC_ERR_INVALID;  // cannot be sent
        ZCConnection* c = nullptr;
        int32_t unused = -1;
        if ((rc = zc_route_by_first_name(*client, q.name.c_str(), c, unused)) != 0) return rc;
        if (c != nullptr) q.database = zc_tree_database_number(*c, q.name);
        return top_read(c, q, begin, end, max_count, count_out);
    } catch (...) {  // std::bad_alloc from the name or routing
        return ZC_ERR_NO_MEMORY;
    }
}

}  // extern "C"
