// The current-value commands (kind 0x23): reads by id and by name, and the
// write forms. The layouts are described in zc_sim_value_handlers.cpp.
#pragma once

#include <memory>
#include <optional>

#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_values.h"

namespace zcsim {

class ItemReader;

// `values` holds what clients write; servers given the same object share
// their written values.
void register_value_handlers(HandlerRegistry& registry, std::shared_ptr<const PlantService> plant,
                             std::shared_ptr<CurrentValues> values);

// Command 120, kind 0x23 (zc_sim_value_writes.cpp).
Outcome write_values(Context& ctx, const Request& req, Reply& r, const PlantService& plant,
                     CurrentValues& values);

// --- shared by the read and write handlers ---
constexpr size_t kMaxWireName = 0xFFFF;
// Whether this connection's times are 8-byte doubles.
bool times_double(const Context& ctx);
// The server version whose forms this connection gets.
constexpr uint32_t kGatewayVersion = 0x30000;
uint32_t value_version(const Context& ctx);
// A time as 4-byte whole seconds: truncated toward zero, clamped, NaN 0.
int32_t whole_seconds(double t);
// Reads an item's id (or name) and finds the point it names; `out` is empty
// for anything that is not a point of the plant. False when the item could
// not be read.
bool read_target(ItemReader& in, bool by_name, const PlantModel& model,
                 std::optional<ObjectRec>& out);

}  // namespace zcsim
