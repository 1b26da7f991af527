// The simulator's alarms. A point with limits ("LL" below, "HL" above) is in
// alarm while its value lies outside them; its values are the records of
// its history (generated from its signal, plus written ones), so alarms
// follow from the same deterministic data as every history read, evaluated
// up to the server clock. Clients also write alarm records of their own.
//
// An alarm record:
//   "TM"  when the alarm was raised: the first record outside the limits
//   "TF"  when it ended: the first record back inside (or on the other
//         side); 0 while it lasts or when the end lies beyond the range read
//   "TA"  when it was acknowledged (the first acknowledgement at or after
//         "TM"); 0 before that
//   "DS"  the alarm's status word (bits below): active while the value is
//         still outside the limits, unacknowledged until "TA" is set, the
//         side of the limit, plus the quality bits of the raising record
//   "AV"  the value that raised it
// The realtime table holds, per point, the alarm in force at the clock (an
// alarm that began before the last day shows the day's first record as its
// "TM") and every written alarm not yet acknowledged. The alarm history
// holds the alarms raised in a range (written ones included), by "TM".
//
// Acknowledge and inhibit arrive as field updates of the alarm state word
// "AS": bit 0x20 set while a current alarm awaits acknowledgement (clearing
// it acknowledges, at the clock), bit 0x40 while the point is inhibited.
// An inhibited point has no current alarms, and alarms raised while it was
// inhibited are left out of the history.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sim/zc_sim_history.h"

namespace zcsim {

// "DS" bits of alarm records. Alarm state is DS AND 0xA0: 0xA0 active and
// unacknowledged, 0x20 cleared but unacknowledged, 0x80 active and
// acknowledged. Low/high limits carry a level in 0x10 and 0x02 (none:
// level 1, the only level the simulator raises).
constexpr uint16_t kAlarmActive = 0x0080;   // the value is still beyond the limit
constexpr uint16_t kAlarmUnacked = 0x0020;  // "TA" not yet set
constexpr uint16_t kAlarmLow = 0x0004;      // below "LL"
constexpr uint16_t kAlarmHigh = 0x0008;     // above "HL"
// Bits of the raising record's own status kept in "DS": data timeout, bad
// quality, forced; and for DX points bit 0, the digital value. Other record
// bits would read as alarm bits and are dropped.
constexpr uint16_t kRecordBits = 0x8000 | 0x0200 | 0x0100;
constexpr uint16_t kDigitalBit = 0x0001;

// "AS" bits.
constexpr int32_t kStateUnacked = 0x20;
constexpr int32_t kStateInhibited = 0x40;

struct AlarmRecord {
    double tm = 0;
    double tf = 0;
    double ta = 0;
    int32_t id = 0;
    uint8_t kind = kKindPoint;  // 0x20 + point type
    uint16_t status = 0;
    double value = 0;
};

// What alarm evaluation knows of a point.
struct AlarmPoint {
    HistPoint hist;
    std::optional<double> low;   // "LL"
    std::optional<double> high;  // "HL"
};

// Empty for objects that are not points.
std::optional<AlarmPoint> alarm_point_of(const ObjectRec& obj, const HistoryStore& history);

// The most records one evaluation visits; a longer range is refused.
constexpr double kMaxAlarmScan = 2'000'000;

class AlarmStore {
public:
    void acknowledge(int32_t id, double t);
    void set_inhibited(int32_t id, bool on, double t);
    // A client's alarm record, kept as given.
    void write(const AlarmRecord& record);
    void clear();

    // The point's realtime table entries at `now`.
    std::vector<AlarmRecord> current(const AlarmPoint& p, const HistoryStore& h, double now) const;
    // Alarms raised in [begin, min(end, now)], by "TM"; empty when the range
    // holds more records than an evaluation visits (`too_large` set).
    std::vector<AlarmRecord> between(const AlarmPoint& p, const HistoryStore& h, double begin,
                                     double end, double now, bool& too_large) const;

private:
    struct PointState {
        std::vector<double> acks;                           // in time order
        std::vector<std::pair<double, double>> inhibited;   // [from, to)
        std::vector<AlarmRecord> written;                   // in arrival order
    };
    PointState state_of(int32_t id) const;

    mutable std::mutex mutex_;
    std::map<int32_t, PointState> points_;
};

}  // namespace zcsim
