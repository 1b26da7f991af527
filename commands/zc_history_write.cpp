// Many records of one point into its history (command 130, kind 0x29), the
// point named by id or by text. One point block, one code in the reply.
#include <cstring>

#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"

namespace {

// No message for failures after the reply head.
constexpr ZCWriteMessages kMessages{"write_histroy: send packet error\n", nullptr};

struct OnePoint {
    int type = 0;
    int count = 0;
    ZCWriteArrays records;
    int* error = nullptr;
};

bool records_given(const OnePoint& p) {
    return p.records.times != nullptr && p.records.statuses != nullptr &&
           p.records.values != nullptr && p.error != nullptr;
}

// Head, the point's key (written by `key`), its records; then the reply.
template <typename Key>
int exchange(ZCCommand& cmd, uint16_t database, uint16_t flags, const OnePoint& p, Key key) {
    flags = zc_write_head(cmd, ZC_CMD_INSERT, kZCWriteKind, database, flags, 1);
    key(cmd.buffer());
    zc_write_block_records(cmd, p.type, p.count, nullptr, p.records);
    return zc_finish_write(cmd, flags, 1, kZCWriteHeadError, kMessages,
                           [&](uint32_t, int32_t code) { *p.error = code; });
}

int write_by_id(ZCClient& client, int32_t id, const OnePoint& p) {
    ZCCommand cmd(route_by_id(client, id));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    return exchange(cmd, zc_database_of_id(id), 0, p, [&](ZCBuffer& out) {
        cmd.track(out.write_u32(static_cast<uint32_t>(id)));
    });
}

// The name goes out as the caller gave it; its database number is the one
// the routed connection's tree gives.
int write_by_name(ZCClient& client, const char* name, const OnePoint& p) {
    ZCConnection* connection = nullptr;
    int32_t looked_up = -1;
    int rc = zc_route_by_first_name(client, name, connection, looked_up);
    if (rc != 0) return rc;
    ZCCommand cmd(connection);
    rc = cmd.begin();
    if (rc != 0) return rc;
    const uint16_t database = zc_tree_database_number(*connection, name);
    return exchange(cmd, database, ZC_WRITE_BY_NAME, p, [&](ZCBuffer& out) {
        cmd.track(out.write_string(name));
    });
}

// -1 for arguments that cannot make a request, -10 beyond the record limit,
// 1 when there is nothing to write; 0 to go on.
int precheck(ZCClient* client, const OnePoint& p) {
    if (p.count > kZCMaxHistoryRecords) return ZC_ERR_NO_OBJECT;
    if (p.count <= 0) return 1;
    if (client == nullptr || !zc_point_type_known(p.type) || !records_given(p))
        return ZC_ERR_INVALID;
    return 0;
}

}  // namespace

extern "C" {

// A negative count, like 0, writes nothing.
ZC_API int zc2_write_histroy_byid(ZCClient* client, int type, int id, int count,
                                  const double* times, const short* statuses,
                                  const double* values, int* error) {
    const OnePoint p{type, count, {times, statuses, values}, error};
    const int rc = precheck(client, p);
    if (rc != 0) return rc == 1 ? 0 : rc;
    return zc_guarded([&] { return write_by_id(*client, id, p); });
}

// A negative count would announce records the request does not carry; it
// is refused as an invalid argument, where 0 simply writes nothing.
ZC_API int zc2_write_histroy_byname(ZCClient* client, int type, const char* name, int count,
                                    const double* times, const short* statuses,
                                    const double* values, int* error) {
    if (count < 0) return ZC_ERR_INVALID;
    const OnePoint p{type, count, {times, statuses, values}, error};
    const int rc = precheck(client, p);
    if (rc != 0) return rc == 1 ? 0 : rc;
    if (name == nullptr || std::strlen(name) > kZCMaxWireName)
        return ZC_ERR_INVALID;
    return zc_guarded([&] { return write_by_name(*client, name, p); });
}

}  // extern "C"
