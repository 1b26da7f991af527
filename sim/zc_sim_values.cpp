#include "sim/zc_sim_values.h"

#include "sim/zc_sim_signal.h"

namespace zcsim {

void CurrentValues::set(int32_t id, const CurrentValue& value) {
    std::lock_guard lock(mutex_);
    values_[id] = value;
}

std::optional<CurrentValue> CurrentValues::written(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(id);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void CurrentValues::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

std::optional<int> point_type_of(const ObjectRec& obj) {
    if (obj.kind < kKindPoint || obj.kind >= kKindPoint + kPointTypes) return std::nullopt;
    return obj.kind - kKindPoint;
}

CurrentValue current_value(const ObjectRec& point, const CurrentValues& values, uint32_t clock) {
    if (auto written = values.written(point.id)) return *written;
    CurrentValue v;
    v.time = clock;
    if (point.signal)
        v.value = held_value(point_type_of(point).value_or(4), evaluate_signal(*point.signal, clock));
    return v;
}

}  // namespace zcsim
