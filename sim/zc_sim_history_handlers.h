// The history read commands of the simulator:
//   110 / 0x30  history reads of servers from 0x30200 on: the points' data
//               as tagged chunks (marker, point index, type byte, count,
//               records), large answers split into several chunks per point
//               and the chunks of different points interleaved;
//   110 / 0x29  history reads of older servers and the paged top read of
//               every server: point by point (type byte, then counted
//               blocks of records ending with a count of 0).
// Every point's records travel newest first (the client walks a reply
// backwards, so it hands them out oldest first), and a large answer is cut
// into chunks of kHistoryChunkRecords in that order.
// A point that is unknown here, has a mode without records, or asks for
// more than the simulator answers is refused with a negative type byte and
// a code; the reply itself stays well-formed.
#pragma once

#include <cstddef>
#include <memory>

#include "sim/zc_sim_handlers.h"

namespace zcsim {

class HistoryStore;
struct PlantService;

// Records per chunk (tagged) or per counted block (point by point).
constexpr size_t kHistoryChunkRecords = 1000;
// Record bytes one reply carries at most; points beyond are refused.
constexpr size_t kHistoryReplyBytes = size_t{64} << 20;

void register_history_handlers(HandlerRegistry& registry, std::shared_ptr<const PlantService> plant,
                               std::shared_ptr<const HistoryStore> history);

}  // namespace zcsim
