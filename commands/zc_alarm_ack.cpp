// Acknowledging and inhibiting alarms: field updates of the alarm state
// word "AS" with a bit mask, one query per point, update flag 0x0200.
//   acknowledge: value 0 under mask 0x20
//   inhibit:     value 0x40 (or 0 to release) under mask 0x40
#include <memory>
#include <string>
#include <vector>

#include "commands/zc_write_command.h"
#include "schema/zc_group.h"
#include "schema/zc_object_handle.h"
#include "schema/zc_query.h"

namespace {

constexpr uint16_t kAlarmUpdate = 0x0200;
constexpr char kAlarmState[] = "AS";
constexpr int32_t kAckMask = 0x20;
constexpr int32_t kInhibitBit = 0x40;

struct StateChange {
    int32_t value = 0;
    int32_t mask = 0;
};

// The queries live for the one update; unique_ptr destroys every one of
// them whatever the update returns.
int send_change(ZCClient* client, uint16_t flags, std::vector<std::unique_ptr<ZCQuery>>& queries,
                const StateChange& change, int* results) {
    std::vector<ZCObject*> handles;
    handles.reserve(queries.size());
    for (auto& q : queries) {
        q->set_int(kAlarmState, change.value, change.mask);
        handles.push_back(zc_objects::to_handle(q.get()));
    }
    return zc2_update_(client, flags, kAlarmState, static_cast<int>(handles.size()),
                       handles.data(), results);
}

int change_by_id(ZCClient* client, int count, const int* ids, const StateChange& change,
                 int* results) {
    if (count <= 0) return 0;
    if (ids == nullptr) return ZC_ERR_INVALID;
    return zc_guarded([&] {
        std::vector<std::unique_ptr<ZCQuery>> queries;
        queries.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) queries.push_back(std::make_unique<ZCQuery>(ids[i]));
        return send_change(client, kAlarmUpdate, queries, change, results);
    });
}

// A name too long for a query cannot name a point: -10, nothing sent.
int change_by_name(ZCClient* client, const ZCGroup* group, const StateChange& change,
                   int* results) {
    if (group == nullptr || group->names.empty()) return 0;
    return zc_guarded([&] {
        std::vector<std::unique_ptr<ZCQuery>> queries;
        queries.reserve(group->names.size());
        for (const std::string& name : group->names) {
            if (name.size() > ZCQuery::kMaxNameLength) return ZC_ERR_NO_OBJECT;
            queries.push_back(std::make_unique<ZCQuery>(std::string_view(name)));
        }
        return send_change(client, kAlarmUpdate | ZC_WRITE_BY_NAME, queries, change, results);
    });
}

StateChange inhibit_change(unsigned int inhibit) {
    return {inhibit != 0 ? kInhibitBit : 0, kInhibitBit};
}

}  // namespace

extern "C" {

ZC_API int zc2_alarm_ack_byid(ZCClient* client, int count, const int* ids, int* results) {
    return change_by_id(client, count, ids, {0, kAckMask}, results);
}

ZC_API int zc2_alarm_ack_byname(ZCClient* client, ZCGroup* group, int* results) {
    return change_by_name(client, group, {0, kAckMask}, results);
}

ZC_API int zc2_alarm_inhibit_byid(ZCClient* client, int count, const int* ids,
                                  unsigned int inhibit, int* results) {
    return change_by_id(client, count, ids, inhibit_change(inhibit), results);
}

ZC_API int zc2_alarm_inhibit_byname(ZCClient* client, ZCGroup* group, unsigned int inhibit,
                                    int* results) {
    return change_by_name(client, group, inhibit_change(inhibit), results);
}

}  // extern "C"
