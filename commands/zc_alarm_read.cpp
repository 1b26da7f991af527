// Current and historical alarms (command 110): kind 0x2A for points, 0x2B
// for all children of one node. The server decides how many records come
// back; they all land in one result, fetched in arrival order.
#include <cstring>
#include <string>
#include <vector>

#include "commands/zc_alarm_record.h"
#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"
#include "schema/zc_group.h"

namespace {

// exchange hands both texts to conclude together with the reply part that was reached.
constexpr char kHeadError[] = "get_alarm: read real alarm error\n";
constexpr char kEndError[] = "get_history: read end erorr\n";
constexpr uint8_t kPointsKind = 0x2A;
constexpr uint8_t kChildrenKind = 0x2B;

// What is asked: realtime, or history between two times.
struct AlarmQuery {
    // With history false, begin and end are not written to the request.
    uint8_t kind = kPointsKind;
    bool history = false;
    double begin = 0;
    double end = 0;
};

// The items, by id or by name; exactly one of the two is used.
struct AlarmItems {
    // count is the number of entries in ids, or names->size() when names is set. A non-null names
    // selects the by-name request.
    int count = 0;
    const int* ids = nullptr;
    const std::vector<std::string>* names = nullptr;
};

// The request holds the head (with count and by_name), a u32 that is 1 for history and 0 for
// realtime, the two times only for history, and then each item as a string or a u32.
void write_request(ZCCommand& cmd, const AlarmQuery& q, const AlarmItems& items,
                   uint16_t database) {
    ZCBuffer& out = cmd.buffer();
    ZCRequestHead head;
    head.command = ZC_CMD_QUERY;
    head.kind = q.kind;
    head.database = database;
    head.by_name = items.names ? 1 : 0;
    head.count = static_cast<uint32_t>(items.count);
    cmd.head(head);
    cmd.track(out.write_u32(q.history ? 1 : 0));
    if (q.history) {
        // Times are written in the width the connection's time_as_double flag selects. exchange
        // passes the same flag to the reply decoder, so the request and reply agree.
        const bool as_double = cmd.connection().time_as_double;
        cmd.track(zc_write_time(out, as_double, q.begin));
        cmd.track(zc_write_time(out, as_double, q.end));
    }
    for (int i = 0; i < items.count; ++i) {
        // i runs to items.count. read_by_name sets count to names.size(), which keeps the index in
        // range.
        if (items.names)
            cmd.track(out.write_string((*items.names)[static_cast<size_t>(i)]));
        else
            cmd.track(out.write_u32(static_cast<uint32_t>(items.ids[i])));
    }
}

// The record count comes from the reply, not from the request.
int exchange(ZCCommand& cmd, const AlarmQuery& q, const AlarmItems& items, uint16_t database,
             ZCResult** result) {
    // Writes, sends, reads the reply, then concludes. The result is handed out only when conclude
    // returns 0; otherwise r and its records are destroyed at return.
    write_request(cmd, q, items, database);
    int rc = cmd.send();
    if (rc != 0) return rc;
    std::unique_ptr<ZCResult> r;
    const ZCReplyPart reached = zc_read_alarm_reply(cmd.reply(), cmd.connection().time_as_double, r);
    if ((rc = cmd.conclude(reached, kHeadError, kEndError)) != 0) return rc;
    *result = r.release();
    return 0;
}

// The whole request is routed to the connection and database of the first id. by_ids guarantees at
// least one id and a non-null array before this is reached.
int read_by_id(ZCClient& client, const AlarmQuery& q, const AlarmItems& items,
               ZCResult** result) {
    ZCCommand cmd(route_by_id(client, items.ids[0]));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    return exchange(cmd, q, items, zc_database_of_id(items.ids[0]), result);
}

int read_by_name(ZCClient& client, const AlarmQuery& q, const std::vector<std::string>& names,
                 ZCResult** result) {
    ZCConnection* connection = nullptr;
    int32_t looked_up = -1;
    // Routing comes from the first name only; every name in the group is sent over that
    // connection.
    int rc = zc_route_by_first_name(client, names.front().c_str(), connection, looked_up);
    if (rc != 0) return rc;
    ZCCommand cmd(connection);
    rc = cmd.begin();
    if (rc != 0) return rc;
    // The database number also comes from the first name.
    const uint16_t database = zc_tree_database_number(*connection, names.front());
    const AlarmItems items{static_cast<int>(names.size()), nullptr, &names};
    return exchange(cmd, q, items, database, result);
}

// A count of 0 or less returns 0 before any null check, leaving *result untouched.
int by_ids(ZCClient* client, int count, const int* ids, const AlarmQuery& q, ZCResult** result) {
    if (count <= 0) return 0;
    if (client == nullptr || ids == nullptr || result == nullptr) return ZC_ERR_INVALID;
    return zc_guarded([&] { return read_by_id(*client, q, {count, ids, nullptr}, result); });
}

// A null group counts as an empty one.
int by_group(ZCClient* client, const ZCGroup* group, const AlarmQuery& q, ZCResult** result) {
    if (group == nullptr || group->names.empty()) return 0;
    // zc_names_fit is checked before any routing or connection work begins.
    if (client == nullptr || result == nullptr || !zc_names_fit(group->names))
        return ZC_ERR_INVALID;
    return zc_guarded([&] { return read_by_name(*client, q, group->names, result); });
}

// A node's name is upper-cased the way a group entry is.
int by_node_name(ZCClient* client, const char* name, const AlarmQuery& q, ZCResult** result) {
    // Unlike a null group, which returns 0, a null name is an error.
    if (name == nullptr) return ZC_ERR_INVALID;
    return zc_guarded([&] {
        ZCGroup group;
        // The one-name group takes the by_group path, including its name-fit check.
        group.add(name);
        return by_group(client, &group, q, result);
    });
}

}  // namespace

extern "C" {

ZC_API int zc2_get_real_alarm_byid(ZCClient* client, int count, const int* ids,
                                   ZCResult** result) {
    // These braces fill AlarmQuery as kind, history, begin and end.
    return by_ids(client, count, ids, {kPointsKind, false, 0, 0}, result);
}

ZC_API int zc2_get_real_alarm_byname(ZCClient* client, ZCGroup* group, ZCResult** result) {
    return by_group(client, group, {kPointsKind, false, 0, 0}, result);
}

// One id is passed as a one-element array through &id.
ZC_API int zc2_get_real_child_alarm_byid(ZCClient* client, int id, ZCResult** result) {
    return by_ids(client, 1, &id, {kChildrenKind, false, 0, 0}, result);
}

ZC_API int zc2_get_real_child_alarm_byname(ZCClient* client, const char* name,
                                           ZCResult** result) {
    return by_node_name(client, name, {kChildrenKind, false, 0, 0}, result);
}

// begin and end go into the request exactly as given.
ZC_API int zc2_get_hist_alarm_byid(ZCClient* client, int count, const int* ids, double begin,
                                   double end, ZCResult** result) {
    return by_ids(client, count, ids, {kPointsKind, true, begin, end}, result);
}

ZC_API int zc2_get_hist_alarm_byname(ZCClient* client, ZCGroup* group, double begin, double end,
                                     ZCResult** result) {
    return by_group(client, group, {kPointsKind, true, begin, end}, result);
}

ZC_API int zc2_get_hist_child_alarm_byid(ZCClient* client, int id, double begin, double end,
                                         ZCResult** result) {
    return by_ids(client, 1, &id, {kChildrenKind, true, begin, end}, result);
}

ZC_API int zc2_get_hist_child_alarm_byname(ZCClient* client, const char* name, double begin,
                                           double end, ZCResult** result) {
    return by_node_name(client, name, {kChildrenKind, true, begin, end}, result);
}

}  // extern "C"
