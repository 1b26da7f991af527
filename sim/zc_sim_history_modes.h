// The history modes the simulator answers, computed from a point's merged
// records (zc_sim_history.h). What each mode means here, so that tests can
// compute the same numbers on their own:
//
//   raw (0), arch (4)   every record with begin <= time <= end, in time order.
//   span (1)            one record per grid time g = begin + k * interval
//                       (k = 0, 1, ... while g <= end): the last record at or
//                       before g gives the status; its value is taken as is
//                       when it lies exactly on g, for DX, I2 and I4 points, or
//                       when no record follows; otherwise (AX, R8) the value
//                       is interpolated linearly towards the next record and
//                       rounded to the point's type. No record at or before g:
//                       status 0x8000, value 0. An interval <= 0 is refused.
//   plot (2)            per interval (below) the first, minimum, maximum and
//                       last record (earliest one on ties), each record once,
//                       in time order.
//   flow (8) ... stat (15): one record per interval, time = its start:
//     flow   the time integral of the held value (value x seconds): a record's
//            value holds from its time until the next record; the value in
//            force at the interval's start is the last record before it;
//     max, min, mean, sum, stdev (population) of the records inside;
//     avg    the integral divided by the seconds it covers (from the start,
//            or from the first record when none was in force before);
//     stat   statistics record: value 1 min, value 2 max, value 3 avg,
//            time 1 of the min, time 2 of the max, value 4 mean, value 5
//            stdev, value 6 sum.
//   An interval without records (and, for flow and avg, without a value in
//   force) gives status 0x8000 and zeros.
//
// Intervals: [begin + k * interval, begin + (k + 1) * interval) for
// k = 0 .. n - 1, n = ceil((end - begin) / interval) but at least 1; the last
// one ends at end and includes it. An interval <= 0 makes one interval of the
// whole range.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/zc_sim_history.h"

namespace zcsim {

// Error codes of refused points.
constexpr int32_t kErrTooLarge = -11;  // the range holds more than the simulator answers

enum class RecordForm { None, Value, Double, Stat };

// The record a mode answers with; None for modes without a record.
RecordForm record_form(int32_t mode);

struct StatRecord {
    double time = 0;
    int16_t status = 0;
    double value1 = 0, value2 = 0, value3 = 0;
    double time1 = 0, time2 = 0;
    double value4 = 0, value5 = 0, value6 = 0;
};

struct ModeQuery {
    int32_t mode = 0;
    double begin = 0;
    double end = 0;
    double interval = 0;
};

struct ModeAnswer {
    int32_t error = 0;                 // 0, or the point's refusal code
    std::vector<HistRecord> records;   // value and double records
    std::vector<StatRecord> stats;     // statistics records
    size_t size() const { return records.size() + stats.size(); }
};

// Records one reply may visit over all its points, so that a request for
// many points cannot keep the simulator busy for long.
constexpr double kMaxScanPerReply = 8'000'000;

// Answers one point. `budget` is the number of records the reply may still
// take, `scan_left` the records it may still visit (reduced here): a point
// whose answer could exceed the one, whose range holds more than the other
// or more than HistoryStore::kMaxScan records, is refused with kErrTooLarge.
// Unknown modes and times that are not finite are refused with kErrInvalid.
ModeAnswer answer_mode(const HistoryStore& store, const HistPoint& point, const ModeQuery& q,
                       double budget, double& scan_left);

}  // namespace zcsim
