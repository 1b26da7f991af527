// The alarm store's own state: acknowledgements, inhibit intervals and
// written alarms per point.
#include "sim/zc_sim_alarms.h"

#include <algorithm>
#include <limits>

namespace zcsim {

void AlarmStore::acknowledge(int32_t id, double t) {
    std::lock_guard lock(mutex_);
    std::vector<double>& acks = points_[id].acks;
    if (acks.empty() || acks.back() <= t)
        acks.push_back(t);
    else  // a clock set back by a test: keep the list sorted
        acks.insert(std::upper_bound(acks.begin(), acks.end(), t), t);
}

void AlarmStore::set_inhibited(int32_t id, bool on, double t) {
    constexpr double kOpen = std::numeric_limits<double>::infinity();
    std::lock_guard lock(mutex_);
    auto& intervals = points_[id].inhibited;
    const bool now_on = !intervals.empty() && intervals.back().second == kOpen;
    if (on && !now_on) intervals.emplace_back(t, kOpen);
    if (!on && now_on) intervals.back().second = t;
}

void AlarmStore::write(const AlarmRecord& record) {
    std::lock_guard lock(mutex_);
    points_[record.id].written.push_back(record);
}

void AlarmStore::clear() {
    std::lock_guard lock(mutex_);
    points_.clear();
}

AlarmStore::PointState AlarmStore::state_of(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = points_.find(id);
    return it == points_.end() ? PointState{} : it->second;
}

}  // namespace zcsim
