// The simulator's write and alarm commands:
//   130 / 0x29  history, archive, cache and snapshot writes: point blocks
//               (id or name, type byte, record count, records); flag 0x0004
//               writes into the cache, 0x0008 asks for no reply, 0x0100 for
//               one raw byte instead of a reply
//   120 / 0x28  field updates: descriptors, object keys, a 16-bit 0, values
//               (the alarm state "AS" acknowledges and inhibits)
//   120 / 0x2A  alarm records written
//   110 / 0x2A  alarms of points, realtime or history
//   110 / 0x2B  alarms of the points below a node (or a database)
// Layouts are described in each handler's file.
#pragma once

#include <memory>

#include "sim/zc_sim_alarms.h"
#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_plant_service.h"

namespace zcsim {

class ItemReader;

struct WriteService {
    std::shared_ptr<const PlantService> plant;
    std::shared_ptr<HistoryStore> history;
    std::shared_ptr<AlarmStore> alarms;
};

void register_write_handlers(HandlerRegistry& registry, const WriteService& service);

Outcome history_writes(Context& ctx, const Request& req, Reply& r, const WriteService& s);
Outcome field_updates(Context& ctx, const Request& req, Reply& r, const WriteService& s);
Outcome alarm_writes(Context& ctx, const Request& req, Reply& r, const WriteService& s);
Outcome alarm_reads(Context& ctx, const Request& req, Reply& r, const WriteService& s);

// The answer of a write by its flags: one raw byte (0x0100), nothing
// (0x0008), or the reply head, one code per item and the end marker.
void answer_write(Reply& r, uint16_t flags, const std::vector<int32_t>& codes);

// Keeps bit 0x20 of the point's "AS" in step with its current alarms at
// `now`: set while one of them awaits acknowledgement.
void sync_alarm_state(const WriteService& s, int32_t id, double now);

// The object an item names: an id, or a dotted name. Empty when unknown.
bool read_object(ItemReader& in, bool by_name, const PlantModel& model,
                 std::optional<ObjectRec>& out);

}  // namespace zcsim
