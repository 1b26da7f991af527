// The history modes over a point's merged records (meanings in the header).
#include "sim/zc_sim_history_modes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zcsim {
namespace {

// Times beyond this many seconds from 1970 (about year 33658) are refused:
// far out, adding one period no longer changes a double.
constexpr double kTimeLimit = 1e12;

bool usable_time(double t) { return std::isfinite(t) && std::fabs(t) <= kTimeLimit; }

// Types AX and R8: the span mode interpolates only these; other types hold their last value.
bool analog(int type) { return type == 0 || type == 4; }

// The intervals of a query: count and the bounds of interval k.
struct Intervals {
    double begin = 0, end = 0, step = 0;
    size_t count = 1;

    // begin 0, end 25, interval 10: count ceil(2.5) = 3, [0, 10), [10, 20), [20, 25]. A
    // non-positive or NaN interval gives step 0 and one interval over the whole range.
    explicit Intervals(const ModeQuery& q) : begin(q.begin), end(q.end), step(q.interval) {
        if (step > 0 && end > begin) count = static_cast<size_t>(std::ceil((end - begin) / step));
        if (!(step > 0)) step = 0;
        count = std::max<size_t>(count, 1);
    }
    // The constructor's count as a double, so a huge count can be checked before anything is sized
    // from it.
    static double bound(const ModeQuery& q) {
        if (!(q.interval > 0) || !(q.end > q.begin)) return 1;
        return std::ceil((q.end - q.begin) / q.interval);
    }
    double start(size_t k) const { return begin + static_cast<double>(k) * step; }
    double stop(size_t k) const { return k + 1 >= count ? end : std::min(start(k + 1), end); }
    // Clamped at both ends: with begin 0, end 30, step 10, t = 30 gives floor(3) = 3, clamped into
    // interval 2.
    size_t index_of(double t) const {
        if (step <= 0) return 0;
        double k = std::floor((t - begin) / step);
        return k < 0 ? 0 : std::min(static_cast<size_t>(k), count - 1);
    }
};

// Records an answer may hold, before computing it.
double output_bound(const ModeQuery& q, double scanned) {
    // Span gives one record per grid time up to end (0 to 25 by 10: floor(2.5) + 1 = 3), plot at
    // most four per interval, statistics one per interval.
    switch (q.mode) {
        case 0: case 4: return scanned;
        case 1: return std::floor((q.end - q.begin) / q.interval) + 1;
        case 2: return std::min(4 * Intervals::bound(q), scanned);
        default: return Intervals::bound(q);
    }
}

// --- raw and span ---

void answer_span(const HistoryStore& store, const HistPoint& p, const ModeQuery& q,
                 std::vector<HistRecord>& out) {
    // The neighbours outside [begin, end] give the first grid times a value in force and the last
    // ones a right neighbour to interpolate toward.
    std::vector<HistRecord> all;
    if (auto before = store.last_before(p, q.begin)) all.push_back(*before);
    auto inside = store.range(p, q.begin, q.end);
    all.insert(all.end(), inside.begin(), inside.end());
    if (auto after = store.first_after(p, q.end)) all.push_back(*after);
    const size_t n = static_cast<size_t>(output_bound(q, 0));
    size_t next = 0;  // first record after the grid time
    for (size_t k = 0; k < n; ++k) {
        const double g = q.begin + static_cast<double>(k) * q.interval;
        while (next < all.size() && all[next].time <= g) ++next;
        if (next == 0) {
            out.push_back({g, kStatusNoData, 0});
            continue;
        }
        const HistRecord& a = all[next - 1];
        double v = a.value;
        // a at 10 with 1.0 and b at 20 with 3.0 give 2.0 at g = 15; the status stays a's.
        if (a.time != g && analog(p.type) && next < all.size()) {
            const HistRecord& b = all[next];
            v = quantize(p.type, a.value + (g - a.time) * (b.value - a.value) / (b.time - a.time));
        }
        out.push_back({g, a.status, v});
    }
}

// --- plot ---

void flush_plot(const std::vector<HistRecord>& r, size_t from, size_t to,
                std::vector<HistRecord>& out) {
    // First, lowest, highest and last record, sorted back into time order with repeats dropped:
    // one to four records per group.
    if (from == to) return;
    size_t lo = from, hi = from;
    for (size_t i = from; i < to; ++i) {
        if (r[i].value < r[lo].value) lo = i;
        if (r[i].value > r[hi].value) hi = i;
    }
    size_t picks[4] = {from, lo, hi, to - 1};
    std::sort(picks, picks + 4);
    for (int i = 0; i < 4; ++i)
        if (i == 0 || picks[i] != picks[i - 1]) out.push_back(r[picks[i]]);
}

void answer_plot(const HistoryStore& store, const HistPoint& p, const ModeQuery& q,
                 std::vector<HistRecord>& out) {
    const Intervals iv(q);
    auto r = store.range(p, q.begin, q.end);
    size_t from = 0;
    // Running one past the end flushes the last group; records arrive in time order, so a changed
    // interval index ends a group.
    for (size_t i = 0; i <= r.size(); ++i) {
        if (i < r.size() && (i == from || iv.index_of(r[i].time) == iv.index_of(r[from].time)))
            continue;
        flush_plot(r, from, i, out);
        from = i;
    }
}

// --- statistics ---

// What one interval's records give.
struct Accumulated {
    size_t n = 0;
    double min = 0, max = 0, t_min = 0, t_max = 0, sum = 0, sum_sq = 0;
    double integral = 0, covered = 0;
    bool in_force = false;  // a value held somewhere in the interval

    // Strict comparisons keep the earliest time of a repeated minimum or maximum.
    void add(const HistRecord& r) {
        if (n == 0 || r.value < min) min = r.value, t_min = r.time;
        if (n == 0 || r.value > max) max = r.value, t_max = r.time;
        sum += r.value;
        ++n;
    }
    double mean() const { return n ? sum / static_cast<double>(n) : 0; }
    // Time-weighted average where a value was in force; with none it falls back to last_value.
    double avg(double last_value) const { return covered > 0 ? integral / covered : last_value; }
};

// Accumulates records [from, to) of interval [a, b], with `held` the
// record in force at a (if any).
Accumulated accumulate(const std::vector<HistRecord>& r, size_t from, size_t to, double a,
                       double b, const HistRecord* held) {
    // Each value holds until the next record or b, and held covers a up to the first record: a =
    // 0, b = 10, held 2, a 5 at 4 gives integral 2*4 + 5*6 = 38, covered 10, avg 3.8.
    Accumulated acc;
    const HistRecord* cur = held;
    double since = a;
    for (size_t i = from; i < to; ++i) {
        if (cur) acc.integral += cur->value * (r[i].time - since), acc.covered += r[i].time - since;
        cur = &r[i];
        since = r[i].time;
        acc.add(r[i]);
    }
    if (cur) acc.integral += cur->value * (b - since), acc.covered += b - since;
    acc.in_force = cur != nullptr;
    const double mean = acc.mean();
    for (size_t i = from; i < to; ++i) acc.sum_sq += (r[i].value - mean) * (r[i].value - mean);
    return acc;
}

StatRecord stat_record(double time, const Accumulated& a, double last_value) {
    StatRecord s;
    s.time = time;
    // No records of its own: no-data even when a value was held through it.
    if (a.n == 0) {
        s.status = kStatusNoData;
        return s;
    }
    s.value1 = a.min, s.value2 = a.max, s.value3 = a.avg(last_value);
    s.time1 = a.t_min, s.time2 = a.t_max;
    s.value4 = a.mean();
    // Population deviation: the second-pass sum of squares is divided by n.
    s.value5 = std::sqrt(a.sum_sq / static_cast<double>(a.n));
    s.value6 = a.sum;
    return s;
}

HistRecord double_record(int32_t mode, double time, const Accumulated& a, double last_value) {
    const bool by_integral = mode == 8 || mode == 11;
    // Integral (8) and time-weighted average (11) need only a value in force, so they answer an
    // interval covered by a held record without records inside; mode 14 reaches the default, the
    // sum.
    if (by_integral ? !a.in_force : a.n == 0) return {time, kStatusNoData, 0};
    switch (mode) {
        case 8: return {time, 0, a.integral};
        case 9: return {time, 0, a.max};
        case 10: return {time, 0, a.min};
        case 11: return {time, 0, a.avg(last_value)};
        case 12: return {time, 0, a.mean()};
        case 13: return {time, 0, std::sqrt(a.sum_sq / static_cast<double>(a.n))};
        default: return {time, 0, a.sum};
    }
}

void answer_stats(const HistoryStore& store, const HistPoint& p, const ModeQuery& q,
                  ModeAnswer& out) {
    // r is in time order, so each interval's records are contiguous; held carries the last record
    // seen into later intervals.
    const Intervals iv(q);
    auto r = store.range(p, q.begin, q.end);
    std::optional<HistRecord> held = store.last_before(p, q.begin);
    size_t from = 0;
    for (size_t k = 0; k < iv.count; ++k) {
        size_t to = from;
        while (to < r.size() && iv.index_of(r[to].time) == k) ++to;
        const HistRecord* h = held ? &*held : nullptr;
        const Accumulated acc = accumulate(r, from, to, iv.start(k), iv.stop(k), h);
        const double last_value = to > from ? r[to - 1].value : (h ? h->value : 0);
        if (q.mode == 15)
            out.stats.push_back(stat_record(iv.start(k), acc, last_value));
        else
            out.records.push_back(double_record(q.mode, iv.start(k), acc, last_value));
        if (to > from) held = r[to - 1];
        from = to;
    }
}

}  // namespace

RecordForm record_form(int32_t mode) {
    switch (mode) {
        case 0: case 1: case 2: case 4: return RecordForm::Value;
        case 8: case 9: case 10: case 11: case 12: case 13: case 14: return RecordForm::Double;
        case 15: return RecordForm::Stat;
        default: return RecordForm::None;
    }
}

ModeAnswer answer_mode(const HistoryStore& store, const HistPoint& p, const ModeQuery& q,
                       double budget, double& scan_left) {
    ModeAnswer out;
    // Mode 1 needs a positive interval, as its output bound divides by it.
    if (record_form(q.mode) == RecordForm::None || !usable_time(q.begin) || !usable_time(q.end) ||
        !std::isfinite(q.interval) || (q.mode == 1 && !(q.interval > 0))) {
        out.error = kErrInvalid;
        return out;
    }
    // A reversed range is an empty answer, not an error.
    if (q.begin > q.end) return out;
    const double scanned = store.count_bound(p, q.begin, q.end);
    // Checked against the store-wide cap, the scans this reply has left across its points, and the
    // records its remaining bytes can hold.
    if (scanned > static_cast<double>(HistoryStore::kMaxScan) || scanned > scan_left ||
        output_bound(q, scanned) > budget) {
        out.error = kErrTooLarge;
        return out;
    }
    // Charged before computing, so later points of the same reply see less.
    scan_left -= scanned;
    switch (q.mode) {
        case 0: case 4: out.records = store.range(p, q.begin, q.end); break;
        case 1: answer_span(store, p, q, out.records); break;
        case 2: answer_plot(store, p, q, out.records); break;
        default: answer_stats(store, p, q, out); break;
    }
    return out;
}

}  // namespace zcsim
