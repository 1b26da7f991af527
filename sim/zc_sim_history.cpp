// Per-point history: generated records on the period grid merged with
// written ones.
#include "sim/zc_sim_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/zc_sim_signal.h"

namespace zcsim {
namespace {

// Grid numbers k (time k * period) of the generated records in [begin, end].
// Empty (first > last) when there are none. The division may land one step
// off by rounding; the products are checked against the bounds.
bool grid_span(const HistPoint& p, double begin, double end, double& first, double& last) {
    // False when the point has no signal, its period is not positive or NaN, or begin > end.
    // Period 10, [15, 42]: first = ceil(1.5) = 2, last = floor(4.2) = 4, the records at 20, 30 and
    // 40.
    if (!p.signal || !(p.period > 0) || !(begin <= end)) return false;
    first = std::ceil(begin / p.period);
    if (first * p.period < begin) first += 1;
    last = std::floor(end / p.period);
    if (last * p.period > end) last -= 1;
    return first <= last;
}

HistRecord generated(const HistPoint& p, double k) {
    const double t = k * p.period;
    return {t, 0, quantize(p.type, evaluate_signal(*p.signal, t))};
}

constexpr int16_t kForcedBit = 0x0100;

}  // namespace

// The first span, in the order force() added them, whose half-open [from, to) holds the grid time
// wins.
HistRecord HistoryStore::generated_at(const HistPoint& p, double k, const Forces& forces) {
    const double t = k * p.period;
    for (const ForceSpan& f : forces)
        if (t >= f.from && t < f.to) return {t, kForcedBit, f.value};
    return generated(p, k);
}

// A copy, so callers use the spans after the lock is released.
HistoryStore::Forces HistoryStore::forces_of(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = forces_.find(id);
    return it == forces_.end() ? Forces{} : it->second;
}

// An open span is closed at t before the new one opens: forcing 5 at 100, then 7 at 200, leaves
// [100, 200) at 5 and [200, inf) at 7.
void HistoryStore::force(int32_t id, double t, double value) {
    std::lock_guard lock(mutex_);
    Forces& spans = forces_[id];
    if (!spans.empty() && std::isinf(spans.back().to)) spans.back().to = t;  // a new force value
    spans.push_back({t, std::numeric_limits<double>::infinity(), value});
}

void HistoryStore::unforce(int32_t id, double t) {
    std::lock_guard lock(mutex_);
    auto it = forces_.find(id);
    if (it != forces_.end() && !it->second.empty() && std::isinf(it->second.back().to))
        it->second.back().to = t;
}

// Type 2 turns 40000 into 32767 and -1.7 into -1; type 1 turns 0.3 into 1.
double quantize(int type, double value) {
    if (type >= 1 && type <= 3 && std::isnan(value)) return 0;  // no integer stands for it
    switch (type) {
        case 0: return static_cast<double>(static_cast<float>(value));
        case 1: return value != 0 ? 1 : 0;
        case 2: return std::trunc(std::clamp(value, -32768.0, 32767.0));
        case 3: return std::trunc(std::clamp(value, -2147483648.0, 2147483647.0));
        default: return value;
    }
}

// The offset of the kind from kKindPoint is the point type.
std::optional<HistPoint> HistoryStore::point_of(const ObjectRec& obj) const {
    if (obj.kind < kKindPoint || obj.kind >= kKindPoint + kPointTypes) return std::nullopt;
    HistPoint p;
    p.id = obj.id;
    p.type = obj.kind - kKindPoint;
    p.signal = obj.signal;
    std::lock_guard lock(mutex_);
    auto it = periods_.find(obj.id);
    p.period = it == periods_.end() ? default_period_ : it->second;
    return p;
}

void HistoryStore::set_period(int32_t id, double seconds) {
    std::lock_guard lock(mutex_);
    periods_[id] = seconds;
}

void HistoryStore::set_default_period(double seconds) {
    std::lock_guard lock(mutex_);
    default_period_ = seconds;
}

void HistoryStore::insert(int32_t id, const HistRecord& record) {
    std::lock_guard lock(mutex_);
    written_[id][record.time] = record;
}

void HistoryStore::insert_cache(int32_t id, const HistRecord& record) {
    std::lock_guard lock(mutex_);
    cache_[id].push_back(record);
}

std::vector<HistRecord> HistoryStore::cache(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(id);
    return it == cache_.end() ? std::vector<HistRecord>{} : it->second;
}

std::vector<HistRecord> HistoryStore::written(int32_t id) const {
    std::vector<HistRecord> out;
    std::lock_guard lock(mutex_);
    auto it = written_.find(id);
    if (it != written_.end())
        for (const auto& [t, r] : it->second) out.push_back(r);
    return out;
}

// Both bounds are inclusive: written records at 10, 20 and 30 with [10, 20] lose two, and 2 is
// returned.
size_t HistoryStore::erase(int32_t id, double begin, double end) {
    std::lock_guard lock(mutex_);
    auto it = written_.find(id);
    if (it == written_.end() || !(begin <= end)) return 0;
    auto from = it->second.lower_bound(begin), to = it->second.upper_bound(end);
    const auto n = static_cast<size_t>(std::distance(from, to));
    it->second.erase(from, to);
    return n;
}

void HistoryStore::clear() {
    std::lock_guard lock(mutex_);
    written_.clear();
    cache_.clear();
    forces_.clear();
}

// A written record on a grid time is counted twice, hence only a bound: period 10, [0, 30], one
// written at 20 gives 4 + 1 = 5 while range returns 4.
double HistoryStore::count_bound(const HistPoint& p, double begin, double end) const {
    double n = 0, first = 0, last = 0;
    if (grid_span(p, begin, end, first, last)) n = last - first + 1;
    if (!(begin <= end)) return n;
    std::lock_guard lock(mutex_);
    auto it = written_.find(p.id);
    if (it != written_.end())
        n += static_cast<double>(std::distance(it->second.lower_bound(begin),
                                               it->second.upper_bound(end)));
    return n;
}

// Written records are copied under the lock; the generated ones are made afterwards without it.
std::vector<HistRecord> HistoryStore::range(const HistPoint& p, double begin, double end) const {
    std::vector<HistRecord> written_part;
    if (begin <= end) {
        std::lock_guard lock(mutex_);
        auto it = written_.find(p.id);
        if (it != written_.end())
            for (auto w = it->second.lower_bound(begin); w != it->second.upper_bound(end); ++w)
                written_part.push_back(w->second);
    }
    std::vector<HistRecord> out;
    double k = 0, last = -1;
    if (!grid_span(p, begin, end, k, last)) return written_part;
    const Forces forces = forces_of(p.id);
    // Counted with an integer: far from 0, k + 1 may round back to k.
    const size_t n = static_cast<size_t>(std::min(last - k + 1, double(kMaxScan)));
    out.reserve(n + written_part.size());
    auto w = written_part.begin();
    // Each grid time first lets out the written records before it and is dropped when one has its
    // time: period 10, [0, 30], written at 15 and 20 gives 0, 10, 15, written 20, 30.
    for (size_t i = 0; i < n; ++i) {
        const HistRecord g = generated_at(p, k + static_cast<double>(i), forces);
        while (w != written_part.end() && w->time < g.time) out.push_back(*w++);
        if (w != written_part.end() && w->time == g.time) continue;  // the written one hides it
        out.push_back(g);
    }
    // Written records past the last generated one, or past the kMaxScan cut, follow at the end.
    out.insert(out.end(), w, written_part.end());
    return out;
}

// k is the largest grid number whose time is below t; the check corrects a division that rounds
// onto t. Period 10: t = 25 gives k = 2, time 20; t = 20 gives k = 1.
std::optional<HistRecord> HistoryStore::last_before(const HistPoint& p, double t) const {
    std::optional<HistRecord> best;
    if (p.signal && p.period > 0 && std::isfinite(t)) {
        double k = std::ceil(t / p.period) - 1;
        if (k * p.period >= t) k -= 1;
        if (k * p.period < t) best = generated_at(p, k, forces_of(p.id));
    }
    std::lock_guard lock(mutex_);
    auto it = written_.find(p.id);
    if (it == written_.end()) return best;
    // lower_bound(t) is the first written record at or after t, so the one before it is the last
    // below t; on equal times the written record wins.
    auto w = it->second.lower_bound(t);
    if (w == it->second.begin()) return best;
    --w;
    if (!best || w->second.time >= best->time) return w->second;
    return best;
}

std::optional<HistRecord> HistoryStore::first_after(const HistPoint& p, double t) const {
    std::optional<HistRecord> best;
    if (p.signal && p.period > 0 && std::isfinite(t)) {
        // Period 10: t = 25 and t = 20 both give k = 3, time 30, since a record at t itself is not
        // after it.
        double k = std::floor(t / p.period) + 1;
        if (k * p.period <= t) k += 1;
        if (k * p.period > t) best = generated_at(p, k, forces_of(p.id));
    }
    std::lock_guard lock(mutex_);
    auto it = written_.find(p.id);
    if (it == written_.end()) return best;
    // upper_bound(t) skips a written record at t itself; on equal times the written record wins.
    auto w = it->second.upper_bound(t);
    if (w == it->second.end()) return best;
    if (!best || w->second.time <= best->time) return w->second;
    return best;
}

}  // namespace zcsim
