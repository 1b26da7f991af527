// The simulator's current values. A point's current value is the value its
// signal has at the server clock (status 0, the clock as its time), until a
// client writes one: a written value takes its place from then on.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "sim/zc_sim_history.h"
#include "sim/zc_sim_plant.h"

namespace zcsim {

struct CurrentValue {
    double time = 0;
    int16_t status = 0;
    double value = 0;  // as the point's type holds it
};

// Values written by clients, by point id. Safe to use from every session.
class CurrentValues {
public:
    void set(int32_t id, const CurrentValue& value);
    std::optional<CurrentValue> written(int32_t id) const;
    // Forgets every written value (tests).
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<int32_t, CurrentValue> values_;
};

// The point type (0-4) of a plant object; empty for objects that are not
// points.
std::optional<int> point_type_of(const ObjectRec& obj);

// A value as a point of `type` holds it (the history's rule, quantize).
inline double held_value(int type, double value) { return quantize(type, value); }

// The current value of a point at the server's `clock`: a written one, or
// its signal's value held as the point's type holds it.
CurrentValue current_value(const ObjectRec& point, const CurrentValues& values, uint32_t clock);

}  // namespace zcsim
