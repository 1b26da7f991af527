// Control writes: timed values sent through the current-value write
// (command 120, kind 0x23) flagged as a control command (0x0800) or as the
// feedback of one (0x1000); the reply carries one code per point.
#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"
#include "zcapi4.h"

namespace {

constexpr uint16_t kControlCommand = 0x0800;
constexpr uint16_t kControlFeedback = 0x1000;
constexpr char kHeadError[] = "write_ctrl: read head error\n";

struct ControlWrite {
    int type = 0;
    int count = 0;
    const int* ids = nullptr;
    const double* times = nullptr;  // null: time 0 for every point
    const short* statuses = nullptr;
    const double* values = nullptr;
};

int run(ZCClient& client, const ControlWrite& w, uint16_t flags, int* results) {
    ZCCommand cmd(w.ids != nullptr ? route_by_id(client, w.ids[0]) : client.primary.get());
    int rc = cmd.begin();
    if (rc != 0 || w.count == 0) return rc;
    // The flags go out as they are: the one-byte answer of gateways is a
    // form of the plain writes only.
    ZCRequestHead head;
    head.command = ZC_CMD_UPDATE;
    head.kind = 0x23;
    head.database = zc_database_of_id(w.ids[0]);
    head.by_name = flags;
    head.count = static_cast<uint32_t>(w.count);
    cmd.head(head);
    cmd.track(cmd.buffer().write_u8(static_cast<uint8_t>(w.type)));
    for (int i = 0; i < w.count; ++i) {
        cmd.track(cmd.buffer().write_u32(static_cast<uint32_t>(w.ids[i])));
        zc_write_record(cmd, w.type, w.times ? w.times[i] : 0, w.statuses[i], w.values[i]);
    }
    return zc_finish_write(cmd, flags, static_cast<uint32_t>(w.count), kHeadError, {nullptr, nullptr},
                           [results](uint32_t i, int32_t code) { results[i] = code; });
}

int control_write(ZCClient* client, const ControlWrite& w, uint16_t flags, int* results) {
    if (client == nullptr || !zc_point_type_known(w.type) || w.count < 0) return ZC_ERR_INVALID;
    if (w.count > 0 && (w.ids == nullptr || w.statuses == nullptr || w.values == nullptr ||
                        results == nullptr))
        return ZC_ERR_INVALID;
    return zc_guarded([&] { return run(*client, w, flags, results); });
}

}  // namespace

extern "C" {

ZC_API int zc2_ctrl_command(ZCClient* client, int type, int count, const int* ids,
                            const double* times, const short* statuses, const double* values,
                            int* results) {
    return control_write(client, {type, count, ids, times, statuses, values}, kControlCommand,
                         results);
}

ZC_API int zc2_ctrl_feedback(ZCClient* client, int type, int count, const int* ids,
                             const double* times, const short* statuses, const double* values,
                             int* results) {
    return control_write(client, {type, count, ids, times, statuses, values}, kControlFeedback,
                         results);
}

}  // extern "C"
