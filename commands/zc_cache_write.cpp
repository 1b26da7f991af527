// Many records of one point into the server's cache (command 130, kind 0x29,
// flag 0x0004). Unlike the history writes there is no record limit.
#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"

namespace {

constexpr ZCWriteMessages kMessages{"write_cache: send packet error\n",
                                    "write_cache: read packet erorr\n"};

// Builds one request holding a single point block (block count 1), so the reply's only code is
// stored through error. Both the connection and the database number are derived from the id.
int write_cache_one(ZCClient& client, int type, int32_t id, int count,
                    const ZCWriteArrays& records, int* error) {
    ZCCommand cmd(route_by_id(client, id));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    const uint16_t flags =
        zc_write_head(cmd, ZC_CMD_INSERT, kZCWriteKind, zc_database_of_id(id), ZC_WRITE_CACHE, 1);
    cmd.track(cmd.buffer().write_u32(static_cast<uint32_t>(id)));
    // No index list is passed here, whereas the grouped archive write passes each point's own
    // indices.
    zc_write_block_records(cmd, type, count, nullptr, records);
    return zc_finish_write(cmd, flags, 1, kZCWriteHeadError, kMessages,
                           [&](uint32_t, int32_t code) { *error = code; });
}

}  // namespace

extern "C" {

ZC_API int zc2_write_cache_one(ZCClient* client, int type, int id, int count,
                               const double* times, const short* statuses,
                               const double* values, int* error) {
    // A count of zero or less returns 0 before any pointer is checked, so nothing is sent and
    // error is left untouched.
    if (count <= 0) return 0;
    // The id itself is not checked here; any value is routed as given.
    if (client == nullptr || !zc_point_type_known(type) || times == nullptr ||
        statuses == nullptr || values == nullptr || error == nullptr)
        return ZC_ERR_INVALID;
    return zc_guarded([&] {
        return write_cache_one(*client, type, id, count, {times, statuses, values}, error);
    });
}

}  // extern "C"
