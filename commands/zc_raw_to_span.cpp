// zc2_raw_to_span: the records of a raw result turned into points on the
// grid begin + k * interval. The first record is point 0; each later record
// fills the grid times up to its own, interpolating linearly from the
// previous record for AX and R8 points unless either record's quality is
// bad (status bit 0x200) or the later one timed out (bit 0x8000), in which
// case the previous value is held. A record exactly on a grid time gives
// that point its own status and value.
//
// Bounds: the output holds at most (end - begin) / interval + 1 points, the
// count the range can have. Records outside the range (a first record before
// begin, records after end) would yield more; the points beyond that count
// are not stored. Memory is taken for the points actually made, not for the
// whole count, and the buffer is laid out times, values, statuses so that
// every array is aligned for its type.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "commands/zc_result.h"
#include "zcapi4.h"

namespace {

constexpr double kMinInterval = 0.001;
constexpr double kTicks = 1e7;
constexpr double kInt64Room = 9.2e18;
constexpr int kBadQuality = 0x200;
constexpr int kTimedOut = 0x8000;

struct Points {
    uint64_t capacity = 0;
    std::vector<double> times, values;
    std::vector<short> statuses;

    bool full() const { return times.size() >= capacity; }
    void add(double t, short s, double v) {
        times.push_back(t);
        statuses.push_back(s);
        values.push_back(v);
    }
};

uint64_t capacity_of(const ZCResult& r) {
    const double q = (r.end - r.begin) / r.interval + 1;
    if (!(q >= 1)) return 1;  // an empty or reversed range still keeps point 0
    if (q >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(q);
}

// The first grid time after g (for g inside the range).
double first_after(const ZCResult& r, double g) {
    const double a = (g + r.interval - r.begin) * kTicks;
    const double m = r.interval * kTicks;
    if (!(std::fabs(a) < kInt64Room) || !(m < kInt64Room)) return g + r.interval;
    const int64_t rem = static_cast<int64_t>(a) % static_cast<int64_t>(m);
    return g + r.interval - static_cast<double>(rem) / kTicks;
}

// Grid times up to t, between the previous record (g, s, v) and this one.
void fill_to(const ZCResult& r, Points& out, double& next, double g, short s, double v, double t,
             short s2, double v2, bool interpolate) {
    const bool hold = (s & kBadQuality) || (s2 & kBadQuality) || (s2 & kTimedOut) || !interpolate;
    while (next <= t && !out.full()) {
        if (next == t) out.add(next, s2, v2);
        else out.add(next, s, hold ? v : v + (next - g) * (v2 - v) / (t - g));
        const double after = next + r.interval;
        if (after == next) return;  // so far out that the grid no longer moves
        next = after;
    }
}

void make_points(ZCResult& r, Points& out) {
    double g = 0, v = 0;
    short s = 0;
    if (zc2_fetch_timed_value(&r, &g, &s, &v) != 1) return;
    out.add(g, s, v);
    const bool interpolate = r.value_type == 0x20 || r.value_type == 0x24;
    double next = first_after(r, g);
    double t = 0, v2 = 0;
    short s2 = 0;
    while (!out.full() && zc2_fetch_timed_value(&r, &t, &s2, &v2) == 1) {
        fill_to(r, out, next, g, s, v, t, s2, v2, interpolate);
        g = t, s = s2, v = v2;
    }
}

// One block owned by the result: n times, n values, n statuses.
int publish(ZCResult& r, const Points& p, int* count, double** times, short** statuses,
            double** values) {
    const size_t n = p.times.size();
    if (n > static_cast<size_t>(std::numeric_limits<int>::max())) return ZC_ERR_NO_MEMORY;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[n * 18 + 1]);
    if (!block) return ZC_ERR_NO_MEMORY;
    std::memcpy(block.get(), p.times.data(), n * 8);
    std::memcpy(block.get() + n * 8, p.values.data(), n * 8);
    std::memcpy(block.get() + n * 16, p.statuses.data(), n * 2);
    r.span = std::move(block);
    *times = reinterpret_cast<double*>(r.span.get());
    *values = reinterpret_cast<double*>(r.span.get() + n * 8);
    *statuses = reinterpret_cast<short*>(r.span.get() + n * 16);
    *count = static_cast<int>(n);
    return 0;
}

}  // namespace

extern "C" ZC_API int zc2_raw_to_span(ZCResult* result, int* count, double** times,
                                      short** statuses, double** values) {
    if (result == nullptr || result->mode != 0 || !(result->interval >= kMinInterval))
        return ZC_ERR_NO_OBJECT;
    if (!count || !times || !statuses || !values) return ZC_ERR_INVALID;
    *count = 0;
    if (result->total == 0) return 0;
    try {
        Points points;
        points.capacity = capacity_of(*result);
        make_points(*result, points);
        return publish(*result, points, count, times, statuses, values);
    } catch (const std::bad_alloc&) {
        return ZC_ERR_NO_MEMORY;
    }
}
