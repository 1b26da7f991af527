// Current values read by id or by name (command 110, kind 0x23): one
// request for every item, one tag byte and value record per item in the
// reply, in request order.
#include <string>
#include <vector>

#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_routing.h"
#include "schema/zc_group.h"
#include "zcapi4.h"

namespace {

constexpr char kHeadError[] = "get_value: read head error\n";
constexpr char kEndError[] = "get_value: read end error\n";
// From this version on, an item without a value carries a 32-bit code.
constexpr int32_t kVersionWithCodes = 0x30100;
constexpr uint8_t kNoValue = 0x80;
constexpr uint8_t kTypeBits = 0x0F;

// The caller's arrays. `last` receives the error code, or for
// zc2_get_value_type the point type.
struct ValueOutputs {
    double* times;
    short* status;
    double* values;
    int* last;
    bool types;
};

// One item: a tag byte, then the item's code (bit 7 set) or its record.
int read_item(ZCCommand& cmd, const ValueOutputs& out, size_t i) {
    ZCBuffer& in = cmd.buffer();
    uint8_t tag = 0;
    if (in.read_u8(tag) != 0) return ZC_ERR_COMM;
    if (tag & kNoValue) {
        out.times[i] = 0;
        out.values[i] = 0;
        out.status[i] = static_cast<short>(0x8000);
        // Older servers say why only in the tag byte itself.
        int32_t code = static_cast<int8_t>(tag);
        if (cmd.connection().server_version >= kVersionWithCodes) {
            uint32_t word = 0;
            if (in.read_u32(word) != 0) return ZC_ERR_COMM;
            code = static_cast<int32_t>(word);
        }
        out.last[i] = code;
        return 0;
    }
    // Types 5-15 carry no bytes and read as zeros; a server that sent bytes
    // for one would be caught by the end marker.
    const int type = tag & kTypeBits;
    ZCValueRecord r;
    if (zc_read_value_record(in, type, cmd.connection().time_as_double, r) != 0)
        return ZC_ERR_COMM;
    out.times[i] = r.time;
    out.status[i] = r.status;
    out.values[i] = r.value;
    out.last[i] = out.types ? type : 0;
    return 0;
}

// Reply head with the expected count, the items, the end marker.
int read_values(ZCCommand& cmd, uint32_t count, const ValueOutputs& out, const char* end_message) {
    int rc = cmd.reply_head(count, kHeadError);
    if (rc != 0) return rc;
    for (size_t i = 0; i < count; ++i)
        if (read_item(cmd, out, i) != 0) return cmd.fail(end_message);
    return cmd.end(end_message);
}

int read_by_id(ZCClient& client, int count, const int* ids, const ValueOutputs& out) {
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
    return read_values(cmd, head.count, out, nullptr);
}

int read_by_name(ZCClient& client, const std::vector<std::string>& names, const ValueOutputs& out) {
    int32_t database = -1;
    ZCConnection* connection = nullptr;
    int rc = zc_route_by_first_name(client, names.front().c_str(), connection, database);
    if (rc != 0) return rc;
    ZCCommand cmd(connection);
    rc = cmd.begin();
    if (rc != 0) return rc;
    ZCRequestHead head;
    head.command = ZC_CMD_QUERY;
    head.kind = 0x23;
    head.database = static_cast<uint16_t>(database);
    head.by_name = 1;
    head.count = static_cast<uint32_t>(names.size());
    cmd.head(head);
    for (const std::string& name : names) cmd.track(cmd.buffer().write_string(name));
    rc = cmd.send();
    if (rc != 0) return rc;
    return read_values(cmd, head.count, out, kEndError);
}

bool outputs_given(const ValueOutputs& out) {
    return out.times != nullptr && out.status != nullptr && out.values != nullptr &&
           out.last != nullptr;
}

int get_by_id(ZCClient* client, int count, const int* ids, const ValueOutputs& out) {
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
    return get_by_id(client, count, ids, {times, status, values, types, true});
}

// An empty group asks nothing and returns 0, as a count of 0 does by id.
ZC_API int zc2_get_value_byname(ZCClient* client, ZCGroup* group, double* times, short* status,
                                double* values, int* errors) {
    const ValueOutputs out{times, status, values, errors, false};
    if (group == nullptr) return ZC_ERR_INVALID;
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
