// One record for each of many points at one time (command 130, kind 0x29):
// a point block per id, each with a single record. Every block goes to the
// server of the first id.
#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"

namespace {

// These texts go to zc_finish_write for a failed send and a failed read of the reply.
constexpr ZCWriteMessages kMessages{"write_snap: send packet error\n",
                                    "write_snap: read packet erorr\n"};

struct Snapshot {
    int type = 0;
    int count = 0;
    const int* ids = nullptr;
    double time = 0;
    const short* statuses = nullptr;
    const double* values = nullptr;
    int* errors = nullptr;
};

// Each block is the id as 32 bits, the point type byte and a record count of 1, followed by one
// record with the shared time and that id's own status and value.
void write_blocks(ZCCommand& cmd, const Snapshot& s) {
    ZCBuffer& out = cmd.buffer();
    for (int i = 0; i < s.count; ++i) {
        cmd.track(out.write_u32(static_cast<uint32_t>(s.ids[i])));
        cmd.track(out.write_u8(static_cast<uint8_t>(s.type)));
        cmd.track(out.write_u32(1));
        zc_write_record(cmd, s.type, s.time, s.statuses[i], s.values[i]);
    }
}

int write_snap(ZCClient& client, const Snapshot& s) {
    // Every block goes to the connection and database chosen from ids[0], even when later ids
    // would route elsewhere.
    ZCCommand cmd(route_by_id(client, s.ids[0]));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    // The header's block count equals `count`, one block per id.
    const uint32_t blocks = static_cast<uint32_t>(s.count);
    const uint16_t flags =
        zc_write_head(cmd, ZC_CMD_INSERT, kZCWriteKind, zc_database_of_id(s.ids[0]), 0, blocks);
    write_blocks(cmd, s);
    // The callback stores the server's code for block k at errors[k], so errors must hold `count`
    // entries.
    return zc_finish_write(cmd, flags, blocks, kZCWriteHeadError, kMessages,
                           [&](uint32_t k, int32_t code) { s.errors[k] = code; });
}

}  // namespace

extern "C" {

ZC_API int zc2_write_snap(ZCClient* client, int type, int count, const int* ids, double time,
                          const short* statuses, const double* values, int* errors) {
    // A non-positive count returns 0 before any argument is checked, so nulls pass unnoticed in
    // that case.
    if (count <= 0) return 0;
    if (client == nullptr || !zc_point_type_known(type) || ids == nullptr ||
        statuses == nullptr || values == nullptr || errors == nullptr)
        return ZC_ERR_INVALID;
    const Snapshot s{type, count, ids, time, statuses, values, errors};
    return zc_guarded([&] { return write_snap(*client, s); });
}

}  // extern "C"
