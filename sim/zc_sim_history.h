// The simulator's history: per point, records generated from the point's
// signal on a fixed grid (every multiple of the point's period, counted from
// 1970-01-01 00:00:00) merged in time order with records written by clients.
//
// Generated records are never stored: any range is computed when it is
// asked for, so a ten-year range costs nothing until it is read, and the
// answer to a read is bounded (kMaxScan) instead of the store growing.
// Written records live in memory per point; a written record at the time of
// a generated one hides it.
//
// Writers (history, archive and snapshot writes) call insert(); cache
// writes go to insert_cache(), kept apart because reads never return them.
// Every method is safe to call from several session threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/zc_sim_plant.h"

namespace zcsim {

// Status bits the simulator uses in records it makes up.
constexpr int16_t kStatusNoData = static_cast<int16_t>(0x8000);

struct HistRecord {
    double time = 0;
    int16_t status = 0;
    double value = 0;  // already in the point's type (see quantize)
};

// What the history needs to know of a point.
struct HistPoint {
    int32_t id = 0;
    int type = 0;         // point type: 0 AX, 1 DX, 2 I2, 3 I4, 4 R8
    double period = 0;    // seconds between generated records; <= 0: none
    std::optional<Signal> signal;  // none: only written records
};

// Seconds between generated records of a point whose period was not set.
constexpr double kDefaultPeriod = 10;

// A value as a point of `type` holds it: AX rounded to float32, DX 0 or 1
// (non-zero is 1), I2 and I4 truncated toward zero and clamped into their
// range (NaN gives 0 for DX, I2 and I4), R8 as is.
double quantize(int type, double value);

class HistoryStore {
public:
    // Most records one range read may visit; a longer range is refused by the
    // history commands rather than cut short.
    static constexpr size_t kMaxScan = 2'000'000;

    // --- the generation grid ---
    // The history description of a plant object: type from its kind, its
    // signal, and its period (set_period, else the default). Empty for
    // objects that are not points.
    std::optional<HistPoint> point_of(const ObjectRec& obj) const;
    // Seconds between generated records of one point, or of every point
    // without a period of its own; values <= 0 stop generation.
    void set_period(int32_t id, double seconds);
    void set_default_period(double seconds);

    // --- writers ---
    // A written history record; replaces a written record at the same time
    // and hides a generated one there. The value is stored as given (the
    // writer has already decoded it by the point's type).
    void insert(int32_t id, const HistRecord& record);
    // A cache write: kept in arrival order, never returned by reads.
    void insert_cache(int32_t id, const HistRecord& record);
    std::vector<HistRecord> cache(int32_t id) const;
    // The written records of a point, in time order.
    std::vector<HistRecord> written(int32_t id) const;
    // Removes the written records with begin <= time <= end and returns how
    // many there were. Generated records are the point's signal and stay.
    size_t erase(int32_t id, double begin, double end);
    // Forgets everything written (tests).
    void clear();

    // --- forces: from `t` on, generated records carry `value` (already in
    // the point's type) with the forced bit 0x0100, until unforce ---
    void force(int32_t id, double t, double value);
    void unforce(int32_t id, double t);

    // --- readers (generated and written records merged) ---
    // An upper bound of the records in [begin, end].
    double count_bound(const HistPoint& p, double begin, double end) const;
    // The records with begin <= time <= end in time order; the caller has
    // checked count_bound against kMaxScan.
    std::vector<HistRecord> range(const HistPoint& p, double begin, double end) const;
    // The last record with time < t, and the first with time > t.
    std::optional<HistRecord> last_before(const HistPoint& p, double t) const;
    std::optional<HistRecord> first_after(const HistPoint& p, double t) const;

private:
    using Series = std::map<double, HistRecord>;
    struct ForceSpan {
        double from = 0;
        double to = 0;  // infinity while the force lasts
        double value = 0;
    };
    using Forces = std::vector<ForceSpan>;

    Forces forces_of(int32_t id) const;  // takes the lock
    // A generated record, forced when a span covers its time.
    static HistRecord generated_at(const HistPoint& p, double k, const Forces& forces);

    mutable std::mutex mutex_;
    double default_period_ = kDefaultPeriod;
    std::map<int32_t, double> periods_;
    std::map<int32_t, Series> written_;
    std::map<int32_t, std::vector<HistRecord>> cache_;
    std::map<int32_t, Forces> forces_;
};

}  // namespace zcsim
