// The simulator's current values. A point's current value is the value its
// signal has at the server clock (status 0, the clock as its time), until a
// client writes one: a written value takes its place from then on.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/zc_sim_history.h"
#include "sim/zc_sim_plant.h"

namespace zcsim {

struct CurrentValue {
    double time = 0;
    int16_t status = 0;
    double value = 0;  // as the point's type holds it
};

// Status bits the status commands changed, and a forced value: laid over
// the point's written or signal value until changed again.
struct StatusOverride {
    uint16_t mask = 0;  // the bits this override decides
    uint16_t bits = 0;
    std::optional<double> forced;  // the force bit 0x0100 set with this value
};

constexpr uint16_t kStatusForced = 0x0100;

// Values written by clients, by point id. Safe to use from every session.
// Sessions that stream subscriptions register a descriptor (an eventfd) to
// be woken by every write.
class CurrentValues {
public:
    // `control`: the write came as a control command or its feedback.
    void set(int32_t id, const CurrentValue& value, bool control = false);
    std::optional<CurrentValue> written(int32_t id) const;
    // Control changes of that point so far: control writes and status
    // commands.
    uint64_t control_writes(int32_t id) const;
    // Forgets every written value (tests).
    void clear();
    void watch(int event_fd);
    void unwatch(int event_fd);

    // Status commands: bits under `mask` become `bits`; force / unforce set
    // or clear 0x0100 with the forced value; drop_override forgets them all.
    void set_status_bits(int32_t id, uint16_t mask, uint16_t bits);
    void force(int32_t id, double value);
    void unforce(int32_t id);
    void drop_override(int32_t id);
    std::optional<StatusOverride> override_of(int32_t id) const;

    // The flag of the last control write (0x0800 command, 0x1000 feedback)
    // that named the point.
    void record_control(int32_t id, uint16_t flag);
    std::optional<uint16_t> control_flag(int32_t id) const;

private:
    // Under the lock: counts a control change and wakes the watchers.
    void changed(int32_t id, bool control);

    mutable std::mutex mutex_;
    std::map<int32_t, CurrentValue> values_;
    std::map<int32_t, StatusOverride> overrides_;
    std::map<int32_t, uint16_t> control_flags_;
    std::map<int32_t, uint64_t> control_writes_;
    std::vector<int> watchers_;
};

// The point type (0-4) of a plant object; empty for objects that are not
// points.
std::optional<int> point_type_of(const ObjectRec& obj);

// A value as a point of `type` holds it (the history's rule, quantize).
inline double held_value(int type, double value) { return quantize(type, value); }

// The current value of a point at the server's `clock`: a written one, or
// its signal's value held as the point's type holds it; a forced value in
// place of either, and the status bits the status commands set.
CurrentValue current_value(const ObjectRec& point, const CurrentValues& values, uint32_t clock);

}  // namespace zcsim
