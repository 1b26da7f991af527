// The history read command: route, align, request, reply.
#include "commands/zc_history_read.h"

#include <memory>
#include <new>
#include <vector>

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

constexpr char kHeadError[] = "get_history: read head error\n";
constexpr char kEndError[] = "get_history: read end erorr\n";
// From this server version on, the request uses kind 0x30 and the reply is read in the tagged
// form; older servers get kind 0x29 and the per-point form.
constexpr int32_t kVersionTagged = 0x30200;

using Results = std::vector<std::unique_ptr<ZCResult>>;

// The whole request goes to one connection, chosen from the first name or from ids[0]; the other
// points are not routed on their own.
int route(ZCClient& client, const ZCHistoryQuery& q, ZCConnection*& connection,
          uint16_t& database) {
    if (q.names != nullptr) {
        int32_t number = -1;
        int rc = zc_route_by_first_name(client, q.names->front().c_str(), connection, number);
        database = static_cast<uint16_t>(number);  // -1 travels as 0xFFFF
        return rc;
    }
    connection = route_by_id(client, q.ids[0]);
    database = zc_database_of_id(q.ids[0]);
    return 0;
}

// One point of the request. By id, raw and arch ask with interval 1 (the
// caller's interval still goes into the result).
int write_point(ZCBuffer& b, const ZCHistoryQuery& q, int i, bool dbl) {
    int rc = q.names ? b.write_string((*q.names)[static_cast<size_t>(i)])
                     : b.write_u32(static_cast<uint32_t>(q.ids[i]));
    // Only by-id points whose mode is 0 or 4 use the unit interval: (4 & ~4) is 0, while mode 5
    // gives 1 and keeps the caller's interval.
    const bool unit = q.names == nullptr && (q.modes[i] & ~4) == 0;
    if (rc == 0) rc = b.write_u32(static_cast<uint32_t>(q.modes[i]));
    // A zero word sits between the mode and the begin time.
    if (rc == 0) rc = b.write_u32(0);
    if (rc == 0) rc = zc_write_time(b, dbl, q.begins[i]);
    if (rc == 0) rc = zc_write_time(b, dbl, q.ends[i]);
    if (rc == 0) rc = zc_write_time(b, dbl, unit ? 1.0 : q.intervals[i]);
    return rc;
}

int send_request(ZCCommand& cmd, const ZCHistoryQuery& q, uint16_t database) {
    ZCConnection& c = cmd.connection();
    ZCRequestHead head;
    head.kind = c.server_version >= kVersionTagged ? 0x30 : 0x29;
    head.database = database;
    head.by_name = q.names ? 1 : 0;
    head.count = static_cast<uint32_t>(q.count);
    cmd.head(head);
    for (int i = 0; i < q.count; ++i) {
        const int rc = write_point(cmd.buffer(), q, i, c.time_as_double);
        cmd.track(rc);
        if (rc != 0) break;  // writing stops at the first failure
    }
    return cmd.send();
}

// Each result records its point's begin, aligned end, interval and mode, and time format 1 when
// the connection sends times as doubles. On a failed allocation the results made so far stay in
// out.
int make_results(const ZCHistoryQuery& q, bool dbl, Results& out) {
    for (int i = 0; i < q.count; ++i) {
        std::unique_ptr<ZCResult> r = zc_make_result();
        if (!r) return ZC_ERR_NO_MEMORY;
        r->begin = q.begins[i];
        r->end = q.ends[i];
        r->interval = q.intervals[i];
        r->mode = q.modes[i];
        r->time_format = dbl ? 1 : 0;
        out.push_back(std::move(r));
    }
    return 0;
}

// Steps 4 to 7: results, reply head, point data, end marker.
int read_reply(ZCCommand& cmd, const ZCHistoryQuery& q, Results& owned, int* errors) {
    ZCConnection& c = cmd.connection();
    // Reserving up front can throw std::bad_alloc, which read_reply_guarded catches.
    owned.reserve(static_cast<size_t>(q.count));
    if (make_results(q, c.time_as_double, owned) != 0)
        return cmd.fail_with(ZC_ERR_NO_MEMORY, nullptr);
    // The reply reader gets raw pointers only; owned keeps ownership until the whole reply has
    // been read.
    std::vector<ZCResult*> raw;
    for (auto& r : owned) raw.push_back(r.get());
    const ZCHistoryForm form =
        c.server_version >= kVersionTagged ? ZCHistoryForm::kTagged : ZCHistoryForm::kPoints;
    // The part reached is passed with both messages to conclude, which decides the return code.
    const ZCReplyPart reached = zc_read_history_reply(cmd.reply(), form, raw.data(), q.count, errors);
    return cmd.conclude(reached, kHeadError, kEndError);
}

// The reply is half read when memory runs out: the connection cannot be
// used for another request.
int read_reply_guarded(ZCCommand& cmd, const ZCHistoryQuery& q, Results& owned, int* errors) {
    try {
        return read_reply(cmd, q, owned, errors);
    } catch (const std::bad_alloc&) {
        return cmd.fail_with(ZC_ERR_NO_MEMORY, nullptr);
    }
}

}  // namespace

int zc_history_read(ZCClient& client, const ZCHistoryQuery& q, ZCResult** results, int* errors) {
    if (q.count <= 0) return 0;
    // Results are nulled before the names are checked, so every early return leaves the caller's
    // array holding nulls rather than stale pointers.
    for (int i = 0; i < q.count; ++i) results[i] = nullptr;
    // Names that cannot be sent are refused before routing, so nothing goes out.
    if (q.names != nullptr && !zc_names_fit(*q.names)) return ZC_ERR_INVALID;  // cannot be sent
    ZCConnection* connection = nullptr;
    uint16_t database = 0;
    int rc = route(client, q, connection, database);
    if (rc != 0) return rc;
    ZCCommand cmd(connection);
    if ((rc = cmd.begin()) != 0) return rc;
    // The ends are aligned after the connection is begun and before the request is written, so the
    // caller's ends array is changed even when sending later fails.
    for (int i = 0; i < q.count; ++i)
        q.ends[i] = zc_history_align_end(q.begins[i], q.ends[i], q.intervals[i]);
    if ((rc = send_request(cmd, q, database)) != 0) return rc;
    Results owned;
    if ((rc = read_reply_guarded(cmd, q, owned, errors)) != 0) return rc;
    // Ownership passes to the caller only after a complete reply; on any earlier return, owned
    // frees every result.
    for (int i = 0; i < q.count; ++i) results[i] = owned[static_cast<size_t>(i)].release();
    return 0;
}
