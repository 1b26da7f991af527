// Alarms evaluated from a point's history records against its limits.
#include <algorithm>
#include <variant>

#include "sim/zc_sim_alarms.h"

namespace zcsim {
namespace {

// Records the realtime table looks back over at most (the window shrinks
// from a day until the point's records in it stay below this).
constexpr double kRealtimeScan = 100'000;
// One day in seconds; window_start halves it until the point's records in the window fit the scan
// limit.
constexpr double kRealtimeWindow = 86400;

// Reads a limit field as a double, taking either a double or an int64 variant; an absent field or
// one of another type gives nullopt, which leaves that side of the point unbounded.
std::optional<double> number_field(const ObjectRec& obj, const char* code) {
    auto it = obj.fields.find(code);
    if (it == obj.fields.end()) return std::nullopt;
    if (const double* d = std::get_if<double>(&it->second)) return *d;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return static_cast<double>(*i);
    return std::nullopt;
}

// The high limit is tested first, and a value equal to a limit counts as inside: with HL 100, 100
// gives 0 and 100.5 gives kAlarmHigh.
uint16_t side_of(const AlarmPoint& p, double v) {
    if (p.high && v > *p.high) return kAlarmHigh;
    if (p.low && v < *p.low) return kAlarmLow;
    return 0;
}

// A stretch of records on one side outside the limits.
struct Excursion {
    HistRecord first;
    uint16_t side = 0;
    // Set when a later record leaves this side; otherwise the excursion lasts to the end of the
    // records.
    bool ended = false;
    double back = 0;  // the first record after it, when ended
};

// `before`: the side in force before the first record; an excursion that
// was already under way then is not raised again.
std::vector<Excursion> excursions(const AlarmPoint& p, const std::vector<HistRecord>& records,
                                  uint16_t before) {
    // Each change of side closes the open excursion at that record's time and opens a new one on a
    // nonzero side. With LL 0, HL 100 and values 5, 120, 130, -3, 50 this gives a high excursion
    // from 120 ended at -3, then a low one from -3 ended at 50.
    std::vector<Excursion> out;
    uint16_t prev = before;
    bool open = false;
    for (const HistRecord& r : records) {
        const uint16_t s = side_of(p, r.value);
        // Records that stay on the same side raise nothing, so only the first record of a stretch
        // becomes "TM".
        if (s == prev) continue;
        if (open) {
            out.back().ended = true;
            out.back().back = r.time;
            open = false;
        }
        if (s != 0) {
            out.push_back({r, s, false, 0});
            open = true;
        }
        prev = s;
    }
    return out;
}

void acknowledged(AlarmRecord& a, const std::vector<double>& acks) {
    // acks is kept sorted, so lower_bound finds the first acknowledgement at or after "TM";
    // earlier ones do not count.
    auto it = std::lower_bound(acks.begin(), acks.end(), a.tm);
    if (it == acks.end()) return;
    a.ta = *it;
    a.status &= static_cast<uint16_t>(~kAlarmUnacked);
}

// Intervals are half-open, and an inhibit still on has an infinite end, so it covers every later
// time.
bool inhibited_at(const std::vector<std::pair<double, double>>& intervals, double t) {
    for (const auto& [from, to] : intervals)
        if (from <= t && t < to) return true;
    return false;
}

// The raising record's bits that keep their meaning in "DS".
uint16_t carried_bits(const AlarmPoint& p, int16_t status) {
    constexpr int kDx = 1;
    // kDx is compared with the history type; only those points also keep the digital bit.
    const uint16_t keep = p.hist.type == kDx ? (kRecordBits | kDigitalBit) : kRecordBits;
    return static_cast<uint16_t>(status) & keep;
}

AlarmRecord raised(const AlarmPoint& p, const Excursion& e) {
    AlarmRecord a;
    a.tm = e.first.time;
    a.tf = e.ended ? e.back : 0;
    a.id = p.hist.id;
    a.kind = static_cast<uint8_t>(kKindPoint + p.hist.type);
    a.status = static_cast<uint16_t>(carried_bits(p, e.first.status) | e.side | kAlarmUnacked |
                                     (e.ended ? 0 : kAlarmActive));
    a.value = e.first.value;
    return a;
}

// The sort is stable, so records with equal "TM" keep their order: the evaluated alarm before the
// written ones.
void by_time(std::vector<AlarmRecord>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const AlarmRecord& a, const AlarmRecord& b) { return a.tm < b.tm; });
}

double window_start(const AlarmPoint& p, const HistoryStore& h, double now) {
    double w = kRealtimeWindow;
    while (w > 1 && h.count_bound(p.hist, now - w, now) > kRealtimeScan) w /= 2;
    return now - w;
}

}  // namespace

std::optional<AlarmPoint> alarm_point_of(const ObjectRec& obj, const HistoryStore& history) {
    std::optional<HistPoint> hist = history.point_of(obj);
    if (!hist) return std::nullopt;
    return AlarmPoint{*hist, number_field(obj, "LL"), number_field(obj, "HL")};
}

std::vector<AlarmRecord> AlarmStore::current(const AlarmPoint& p, const HistoryStore& h,
                                             double now) const {
    // state_of returns a copy, so evaluation works on a snapshot without holding the store's
    // mutex.
    const PointState s = state_of(p.hist.id);
    std::vector<AlarmRecord> out;
    if (inhibited_at(s.inhibited, now)) return out;
    // The side before the window is taken as 0, so an excursion already under way at the window
    // start is raised at the window's first record.
    const std::vector<Excursion> ex = excursions(p, h.range(p.hist, window_start(p, h, now), now), 0);
    // Only an excursion still open at the clock is current.
    if (!ex.empty() && !ex.back().ended) {
        out.push_back(raised(p, ex.back()));
        acknowledged(out.back(), s.acks);
    }
    for (AlarmRecord w : s.written) {
        acknowledged(w, s.acks);
        // Written alarms stamped after the clock, or already acknowledged, are left out.
        if (w.tm <= now && w.ta == 0) out.push_back(w);
    }
    by_time(out);
    return out;
}

std::vector<AlarmRecord> AlarmStore::between(const AlarmPoint& p, const HistoryStore& h,
                                             double begin, double end, double now,
                                             bool& too_large) const {
    std::vector<AlarmRecord> out;
    const double last = std::min(end, now);
    // The negated test also returns empty when either bound is NaN.
    if (!(begin <= last)) return out;
    if (h.count_bound(p.hist, begin, last) > kMaxAlarmScan) {
        too_large = true;
        return out;
    }
    const PointState s = state_of(p.hist.id);
    const std::optional<HistRecord> before = h.last_before(p.hist, begin);
    // Passing the side of the last earlier record keeps an excursion already under way at begin
    // from being raised again; with no earlier record it is 0.
    const uint16_t side = before ? side_of(p, before->value) : 0;
    for (const Excursion& e : excursions(p, h.range(p.hist, begin, last), side)) {
        // Inhibit is tested at the raising time only, not over the excursion.
        if (inhibited_at(s.inhibited, e.first.time)) continue;
        out.push_back(raised(p, e));
        acknowledged(out.back(), s.acks);
    }
    for (AlarmRecord w : s.written) {
        if (w.tm < begin || w.tm > last || inhibited_at(s.inhibited, w.tm)) continue;
        acknowledged(w, s.acks);
        out.push_back(w);
    }
    by_time(out);
    return out;
}

}  // namespace zcsim
