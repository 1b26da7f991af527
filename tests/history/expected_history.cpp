/*
 * Computes the history answers a test expects without the simulator's code: signal_at and as_type
 * give a point's stored value at a time, generated samples it on a period grid, and raw, span,
 * plot, reduce and stat turn a time-ordered record list into each mode's answer. The interval
 * modes share buckets, which also keeps the last record before each interval, and integrate, which
 * holds each value until the next record.
 */
#include "expected_history.h"

#include <algorithm>
#include <cmath>

namespace expect {
namespace {

double param(const SignalDef& s, const char* key, double fallback) {
    auto it = s.params.find(key);
    return it == s.params.end() ? fallback : it->second;
}

// Lies in [0, 1) for finite x, negative x too: fraction(-0.25) is 0.75.
double fraction(double x) { return x - std::floor(x); }

struct Bucket {
    double start = 0, stop = 0;
    std::vector<Rec> inside;
    bool has_held = false;
    Rec held;  // the last record before start
};

// The intervals of a statistics or plot answer and their records.
std::vector<Bucket> buckets(const std::vector<Rec>& all, double begin, double end, double iv) {
    // Example: begin 0, end 10, iv 3 give four intervals [0,3), [3,6), [6,9), [9,10]; iv <= 0 or
    // an empty range gives one interval over the whole range.
    size_t n = 1;
    if (iv > 0 && end > begin) n = static_cast<size_t>(std::ceil((end - begin) / iv));
    std::vector<Bucket> out(n);
    for (size_t k = 0; k < n; ++k) {
        out[k].start = begin + static_cast<double>(k) * iv;
        out[k].stop = k + 1 == n ? end : std::min(begin + static_cast<double>(k + 1) * iv, end);
        if (iv <= 0) out[k].start = begin, out[k].stop = end;
    }
    for (const Rec& r : all) {
        for (size_t k = 0; k < n; ++k) {
            if (r.time < out[k].start) continue;
            const bool last = k + 1 == n;
            // Only the last interval includes end, so records before begin or past end fall in
            // none.
            if (last ? r.time <= end : r.time < out[k].start + iv) {
                out[k].inside.push_back(r);
                break;
            }
        }
        // Since records come in time order, each bucket keeps the latest one before its start.
        for (Bucket& b : out)
            if (r.time < b.start) b.has_held = true, b.held = r;  // `all` is in time order
    }
    return out;
}

// The integral of the held value over a bucket, and the seconds it covers.
void integrate(const Bucket& b, double& integral, double& covered, bool& any) {
    integral = covered = 0;
    any = b.has_held || !b.inside.empty();
    if (!any) return;
    // Without a held record, time before the first record counts for nothing. Example over [0,10]:
    // held 2 and a record of 5 at 4 give integral 2*4 + 5*6 = 38, covered 10; without the held
    // record, 30 and 6.
    double since = b.has_held ? b.start : b.inside.front().time;
    double value = b.has_held ? b.held.value : b.inside.front().value;
    for (const Rec& r : b.inside) {
        integral += value * (r.time - since);
        covered += r.time - since;
        since = r.time;
        value = r.value;
    }
    integral += value * (b.stop - since);
    covered += b.stop - since;
}

double last_value(const Bucket& b) {
    return b.inside.empty() ? b.held.value : b.inside.back().value;
}

}  // namespace

double signal_at(const SignalDef& s, double t) {
    const double pi = std::acos(-1.0);
    if (s.kind == "constant") return param(s, "value", 0);
    const double period = param(s, "period", 1);
    if (s.kind == "sine")
        return param(s, "offset", 0) +
               param(s, "amplitude", 0) * std::sin(2 * pi * (t + param(s, "phase", 0)) / period);
    if (s.kind == "ramp")
        return param(s, "from", 0) + (param(s, "to", 0) - param(s, "from", 0)) * fraction(t / period);
    if (s.kind == "square")
        return fraction((t + param(s, "phase", 0)) / period) < param(s, "duty", 0.5)
                   ? param(s, "high", 1)
                   : param(s, "low", 0);
    return 0;
}

double as_type(int type, double v) {
    switch (type) {
        // Type 1 keeps only zero or not; 2 and 3 clamp to the 16- and 32-bit integer ranges and
        // cut toward zero.
        case 0: return static_cast<float>(v);
        case 1: return v != 0 ? 1 : 0;
        case 2: return std::trunc(std::min(std::max(v, -32768.0), 32767.0));
        case 3: return std::trunc(std::min(std::max(v, -2147483648.0), 2147483647.0));
        default: return v;
    }
}

std::vector<Rec> generated(const SignalDef& s, int type, double period, double begin, double end) {
    std::vector<Rec> out;
    // The second check drops a multiple that rounding puts below begin. Example: begin 0.5, end 3,
    // period 1 give times 1, 2, 3.
    for (double k = std::ceil(begin / period); k * period <= end; k += 1)
        if (k * period >= begin) out.push_back({k * period, 0, as_type(type, signal_at(s, k * period))});
    return out;
}

std::vector<Rec> raw(const std::vector<Rec>& all, double begin, double end) {
    std::vector<Rec> out;
    for (const Rec& r : all)
        if (r.time >= begin && r.time <= end) out.push_back(r);
    return out;
}

std::vector<Rec> span(const std::vector<Rec>& all, int type, double begin, double end,
                      double interval) {
    std::vector<Rec> out;
    for (double k = 0; begin + k * interval <= end; k += 1) {
        const double g = begin + k * interval;
        const Rec* prev = nullptr;
        const Rec* next = nullptr;
        // Relies on time order: prev ends as the last record at or before g, next as the first
        // after it.
        for (const Rec& r : all) {
            if (r.time <= g) prev = &r;
            else if (!next) next = &r;
        }
        if (!prev) {
            out.push_back({g, kNoData, 0});
            continue;
        }
        double v = prev->value;
        // Only types 0 and 4 interpolate, and only with records on both sides of g; the status
        // stays prev's. Example: prev (10, 1) and next (20, 3) at g 15 give 2.
        if (prev->time != g && next && (type == 0 || type == 4))
            v = as_type(type, prev->value + (g - prev->time) * (next->value - prev->value) /
                                                (next->time - prev->time));
        out.push_back({g, prev->status, v});
    }
    return out;
}

std::vector<Rec> plot(const std::vector<Rec>& all, double begin, double end, double interval) {
    std::vector<Rec> out;
    for (const Bucket& b : buckets(all, begin, end, interval)) {
        if (b.inside.empty()) continue;
        size_t lo = 0, hi = 0;
        for (size_t i = 0; i < b.inside.size(); ++i) {
            if (b.inside[i].value < b.inside[lo].value) lo = i;
            if (b.inside[i].value > b.inside[hi].value) hi = i;
        }
        // At most four records per interval, in time order: values 3, 1, 5, 1, 2 pick indices 0,
        // 1, 2, 4.
        std::vector<size_t> picks = {0, lo, hi, b.inside.size() - 1};
        std::sort(picks.begin(), picks.end());
        picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
        for (size_t i : picks) out.push_back(b.inside[i]);
    }
    return out;
}

std::vector<Rec> reduce(const std::vector<Rec>& all, int mode, double begin, double end,
                        double interval) {
    std::vector<Rec> out;
    for (const Bucket& b : buckets(all, begin, end, interval)) {
        double integral, covered;
        bool any;
        integrate(b, integral, covered, any);
        // A held record alone answers modes 8 and 11; the others need records inside the interval.
        const bool by_time = mode == 8 || mode == 11;
        if (by_time ? !any : b.inside.empty()) {
            out.push_back({b.start, kNoData, 0});
            continue;
        }
        double sum = 0, lo = b.inside.empty() ? 0 : b.inside[0].value, hi = lo;
        for (const Rec& r : b.inside) sum += r.value, lo = std::min(lo, r.value), hi = std::max(hi, r.value);
        const double n = static_cast<double>(b.inside.size());
        double sq = 0;
        // Divided by n: values 1 and 3 give deviation 1.
        for (const Rec& r : b.inside) sq += (r.value - sum / n) * (r.value - sum / n);
        double v = 0;
        switch (mode) {
            case 8: v = integral; break;
            case 9: v = hi; break;
            case 10: v = lo; break;
            case 11: v = covered > 0 ? integral / covered : last_value(b); break;
            case 12: v = sum / n; break;
            case 13: v = std::sqrt(sq / n); break;
            // Mode 14 and any unlisted mode give the sum.
            default: v = sum; break;
        }
        out.push_back({b.start, 0, v});
    }
    return out;
}

std::vector<Stat> stat(const std::vector<Rec>& all, double begin, double end, double interval) {
    std::vector<Stat> out;
    // Each call rebuilds the same buckets, so index k names one interval in every list.
    const auto mins = reduce(all, 10, begin, end, interval);
    const auto maxs = reduce(all, 9, begin, end, interval);
    const auto avgs = reduce(all, 11, begin, end, interval);
    const auto means = reduce(all, 12, begin, end, interval);
    const auto devs = reduce(all, 13, begin, end, interval);
    const auto sums = reduce(all, 14, begin, end, interval);
    const auto bs = buckets(all, begin, end, interval);
    for (size_t k = 0; k < bs.size(); ++k) {
        Stat s;
        s.time = bs[k].start;
        // No data here even when mode 11 found a held value.
        if (bs[k].inside.empty()) {
            s.status = kNoData;
            out.push_back(s);
            continue;
        }
        s.v1 = mins[k].value, s.v2 = maxs[k].value, s.v3 = avgs[k].value;
        for (const Rec& r : bs[k].inside) {  // earliest record with the extreme value
            // Zero marks not found yet.
            if (s.t1 == 0 && r.value == s.v1) s.t1 = r.time;
            if (s.t2 == 0 && r.value == s.v2) s.t2 = r.time;
        }
        s.v4 = means[k].value, s.v5 = devs[k].value, s.v6 = sums[k].value;
        out.push_back(s);
    }
    return out;
}

}  // namespace expect
