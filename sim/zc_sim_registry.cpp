/*
 * Keeps one handler per (command, kind) pair: add replaces any earlier handler for that pair, and
 * find returns null for an unknown pair.
 */
#include "sim/zc_sim_handlers.h"

namespace zcsim {

void HandlerRegistry::add(uint32_t command, uint8_t kind, Handler handler) {
    handlers_[{command, kind}] = std::move(handler);
}

const Handler* HandlerRegistry::find(uint32_t command, uint8_t kind) const {
    auto it = handlers_.find({command, kind});
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace zcsim
