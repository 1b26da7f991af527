/*
 * Keeps per-point state by id in maps guarded by one mutex: client-written values, status
 * overrides, the last control flag and counts of control changes. Each mutating method takes the
 * lock and then calls changed, which bumps the count and writes to every registered eventfd.
 * current_value combines the pieces: a written value or else the signal at the clock, then the
 * override's forced value and status bits.
 */
#include "sim/zc_sim_values.h"

#include <unistd.h>

#include "sim/zc_sim_signal.h"

namespace zcsim {

void CurrentValues::set(int32_t id, const CurrentValue& value, bool control) {
    std::lock_guard lock(mutex_);
    values_[id] = value;
    changed(id, control);
}

// Each eventfd write adds 1 to the descriptor's counter, so a watcher reading it learns how many
// changes came since its last read.
void CurrentValues::changed(int32_t id, bool control) {
    if (control) ++control_writes_[id];
    const uint64_t one = 1;
    for (int fd : watchers_) (void)!::write(fd, &one, sizeof one);  // a full counter still wakes
}

uint64_t CurrentValues::control_writes(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = control_writes_.find(id);
    return it == control_writes_.end() ? 0 : it->second;
}

void CurrentValues::watch(int event_fd) {
    std::lock_guard lock(mutex_);
    watchers_.push_back(event_fd);
}

void CurrentValues::unwatch(int event_fd) {
    std::lock_guard lock(mutex_);
    std::erase(watchers_, event_fd);
}

std::optional<CurrentValue> CurrentValues::written(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(id);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Registered watchers stay; only the per-point data is forgotten.
void CurrentValues::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
    overrides_.clear();
    control_flags_.clear();
    control_writes_.clear();
}

// The mask only grows. With mask 0x0003 and bits 0x0003, a call with mask 0x0002 and bits 0 leaves
// mask 0x0003 and bits 0x0001.
void CurrentValues::set_status_bits(int32_t id, uint16_t mask, uint16_t bits) {
    std::lock_guard lock(mutex_);
    StatusOverride& o = overrides_[id];
    o.mask |= mask;
    o.bits = static_cast<uint16_t>((o.bits & ~mask) | (bits & mask));
    changed(id, true);
}

void CurrentValues::force(int32_t id, double value) {
    std::lock_guard lock(mutex_);
    StatusOverride& o = overrides_[id];
    o.mask |= kStatusForced;
    o.bits |= kStatusForced;
    o.forced = value;
    changed(id, true);
}

// The force bit stays in the mask, so the status shows it cleared even when the written status has
// it; drop_override instead removes the whole override.
void CurrentValues::unforce(int32_t id) {
    std::lock_guard lock(mutex_);
    StatusOverride& o = overrides_[id];
    o.mask |= kStatusForced;
    o.bits &= static_cast<uint16_t>(~kStatusForced);
    o.forced.reset();
    changed(id, true);
}

void CurrentValues::drop_override(int32_t id) {
    std::lock_guard lock(mutex_);
    overrides_.erase(id);
    changed(id, true);
}

std::optional<StatusOverride> CurrentValues::override_of(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = overrides_.find(id);
    if (it == overrides_.end()) return std::nullopt;
    return it->second;
}

// This neither wakes watchers nor counts a change; the count comes from set called with `control`
// true.
void CurrentValues::record_control(int32_t id, uint16_t flag) {
    std::lock_guard lock(mutex_);
    control_flags_[id] = flag;
}

std::optional<uint16_t> CurrentValues::control_flag(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = control_flags_.find(id);
    if (it == control_flags_.end()) return std::nullopt;
    return it->second;
}

// Kinds from kKindPoint up to kKindPoint + kPointTypes - 1 map to types 0 upward.
std::optional<int> point_type_of(const ObjectRec& obj) {
    if (obj.kind < kKindPoint || obj.kind >= kKindPoint + kPointTypes) return std::nullopt;
    return obj.kind - kKindPoint;
}

CurrentValue current_value(const ObjectRec& point, const CurrentValues& values, uint32_t clock) {
    CurrentValue v;
    if (auto written = values.written(point.id)) {
        v = *written;
    } else {
        // Without a written value the status stays 0, and a point without a signal keeps the value
        // 0.
        v.time = clock;
        if (point.signal)
            v.value = held_value(point_type_of(point).value_or(4), evaluate_signal(*point.signal, clock));
    }
    if (auto o = values.override_of(point.id)) {
        if (o->forced) v.value = *o->forced;
        // Bits under the mask come from the override: status 0x0001 with mask and bits 0x0100
        // reads as 0x0101.
        v.status = static_cast<int16_t>((static_cast<uint16_t>(v.status) & ~o->mask) | o->bits);
    }
    return v;
}

}  // namespace zcsim
