// Current values read by id or by name (command 110, kind 0x23): one
// request for every item, one tag byte and value record per item in the
// reply, in request order.
#include <string>
#include <vector>

#include "commands/zc_item_routing.h"
#include "commands/zc_value_reply.h"
#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_routing.h"
#include "schema/zc_group.h"
#include "zcapi4.h"

namespace {

constexpr char kHeadError[] = "get_value: read head error\n";
constexpr char kEndError[] = "get_value: read end error\n";

// Reply head with the expected count, the items, the end marker.
int read_values(ZCCommand& cmd, uint32_t count, const ZCValueOutputs& out, const char* end_message) {
    const ZCConnection& c = cmd.connection();
    // zc_read_value_reply reports how far the reply got, and conclude turns that into the head
    // message, the end message or success.
    const ZCReplyPart reached =
        zc_read_value_reply(cmd.reply(), count, c.server_version, c.time_as_double, out);
    return cmd.conclude(reached, kHeadError, end_message);
}

int read_by_id(ZCClient& client, int count, const int* ids, const ZCValueOutputs& out) {
    // The connection and the database both come from the first id alone; all the ids are sent in
    // one request there.
    ZCCommand cmd(route_by_id(client, ids[0]));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    ZCRequestHead head;
    head.command = ZC_CMD_QUERY;
    head.kind = 0x23;
    head.database = zc_database_of_id(ids[0]);
    head.count = static_cast<uint32_t>(count);
    cmd.head(head);
    for (int i = 0; i < count; ++i) cmd.track(cmd.buffer().write_u32(static_cast<uint32_t>(ids[i])));
    rc = cmd.send();
    if (rc != 0) return rc;
    // The by-id path passes no end message, while the by-name path passes kEndError.
    return read_values(cmd, head.count, out, nullptr);
}

int read_by_name(ZCClient& client, const std::vector<std::string>& names, const ZCValueOutputs& out) {
    int32_t database = -1;
    ZCConnection* connection = nullptr;
    // The route is chosen from the first name, which the caller guarantees exists by returning
    // early for an empty group; connection and database are filled in by this call.
    int rc = zc_route_by_first_name(client, names.front().c_str(), connection, database);
    if (rc != 0) return rc;
    ZCCommand cmd(connection);
    rc = cmd.begin();
    if (rc != 0) return rc;
    ZCRequestHead head;
    head.command = ZC_CMD_QUERY;
    head.kind = 0x23;
    // -1 stays only if routing succeeds without setting a database; the cast would then send
    // 0xFFFF.
    head.database = static_cast<uint16_t>(database);
    // A by_name of 1 tells the server the items are strings rather than 32-bit ids.
    head.by_name = 1;
    head.count = static_cast<uint32_t>(names.size());
    cmd.head(head);
    for (const std::string& name : names) cmd.track(cmd.buffer().write_string(name));
    rc = cmd.send();
    if (rc != 0) return rc;
    return read_values(cmd, head.count, out, kEndError);
}

// All four output arrays are required: `last` receives either the error codes or the types.
bool outputs_given(const ZCValueOutputs& out) {
    return out.times != nullptr && out.status != nullptr && out.values != nullptr &&
           out.last != nullptr;
}

int get_by_id(ZCClient* client, int count, const int* ids, const ZCValueOutputs& out) {
    // A non-positive count returns 0 before the client and arrays are checked.
    if (count <= 0) return 0;
    if (client == nullptr || ids == nullptr || !outputs_given(out)) return ZC_ERR_INVALID;
    try {
        return read_by_id(*client, count, ids, out);
    } catch (...) {  // std::bad_alloc while opening a routed connection
        return ZC_ERR_NO_MEMORY;
    }
}

}  // namespace

extern "C" {

ZC_API int zc2_get_value_byid(ZCClient* client, int count, const int* ids, double* times,
                              short* status, double* values, int* errors) {
    return get_by_id(client, count, ids, {times, status, values, errors, false});
}

ZC_API int zc2_get_value_type(ZCClient* client, int count, const int* ids, double* times,
                              short* status, double* values, int* types) {
    // This is the same path as zc2_get_value_byid, with the last array given as `types` and the
    // flag set to true; zc_read_value_reply receives the flag through the outputs.
    return get_by_id(client, count, ids, {times, status, values, types, true});
}

// An empty group asks nothing and returns 0, as a count of 0 does by id.
ZC_API int zc2_get_value_byname(ZCClient* client, ZCGroup* group, double* times, short* status,
                                double* values, int* errors) {
    const ZCValueOutputs out{times, status, values, errors, false};
    if (group == nullptr) return ZC_ERR_INVALID;
    // The empty-group test comes before the client and array checks, so an empty group with null
    // outputs still returns 0.
    if (group->names.empty()) return 0;
    if (client == nullptr || !outputs_given(out)) return ZC_ERR_INVALID;
    if (!zc_names_fit(group->names)) return ZC_ERR_INVALID;
    try {
        return read_by_name(*client, group->names, out);
    } catch (...) {
        return ZC_ERR_NO_MEMORY;
    }
}

}  // extern "C"
