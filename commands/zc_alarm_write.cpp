// Alarm records written (command 120, kind 0x2A): the type byte once, then
// per point its id, time, status and value. The reply is that of the
// history writes: one raw byte behind a gateway, else one code per point.
#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"

namespace {

constexpr ZCWriteMessages kMessages{"write_cache: send packet error\n",
                                    "write_alarm: read packet erorr\n"};
constexpr char kHeadError[] = "write_alarm: read head error\n";

struct AlarmRecords {
    int type = 0;
    int count = 0;
    const int* ids = nullptr;
    ZCWriteArrays records;
    int* results = nullptr;
};

int write_alarms(ZCClient& client, const AlarmRecords& a) {
    ZCCommand cmd(route_by_id(client, a.ids[0]));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    const uint32_t blocks = static_cast<uint32_t>(a.count);
    const uint16_t flags = zc_write_head(cmd, ZC_CMD_UPDATE, kZCAlarmWriteKind,
                                         zc_database_of_id(a.ids[0]), 0, blocks);
    cmd.track(cmd.buffer().write_u8(static_cast<uint8_t>(a.type)));
    for (int i = 0; i < a.count; ++i) {
        cmd.track(cmd.buffer().write_u32(static_cast<uint32_t>(a.ids[i])));
        zc_write_record(cmd, a.type, a.records.times[i], a.records.statuses[i],
                        a.records.values[i]);
    }
    return zc_finish_write(cmd, flags, blocks, kHeadError, kMessages,
                           [&](uint32_t k, int32_t code) { a.results[k] = code; });
}

}  // namespace

extern "C" {

ZC_API int zc2_update_alarm(ZCClient* client, int type, int count, const int* ids,
                            const double* times, const short* statuses, const double* values,
                            int* results) {
    if (count <= 0) return 0;
    if (client == nullptr || !zc_point_type_known(type) || ids == nullptr || times == nullptr ||
        statuses == nullptr || values == nullptr || results == nullptr)
        return ZC_ERR_INVALID;
    const AlarmRecords a{type, count, ids, {times, statuses, values}, results};
    return zc_guarded([&] { return write_alarms(*client, a); });
}

}  // extern "C"
