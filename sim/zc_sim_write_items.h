// Pieces of the write and alarm requests as the simulator reads them, and
// the alarm record it answers with. Times are 8-byte doubles or 4-byte whole
// seconds by the connection's format; values are laid out by the request's
// type byte (0 float32, 1 one byte whose bit 0 counts, 2 int16, 3 int32,
// 4 float64).
#pragma once

#include <cstdint>

#include "sim/zc_sim_alarms.h"
#include "sim/zc_sim_reply.h"

namespace zcsim {

class ItemReader;

constexpr int kMaxValueType = 4;

bool read_time(ItemReader& in, bool as_double, double& t);
bool read_typed_value(ItemReader& in, int type, double& v);

// One written record: time, status, value.
struct WrittenRecord {
    double time = 0;
    int16_t status = 0;
    double value = 0;
};
bool read_record(ItemReader& in, bool as_double, int type, WrittenRecord& out);

// "TM", "TF", "TA", "ID", the kind byte, a zero byte, "DS", then four value
// bytes: float32 for AX and R8, int16 and two zero bytes for I2, int32 for
// I4, zeros for DX (whose value is bit 0 of "DS").
void put_alarm(Reply& r, const AlarmRecord& a, bool as_double);
void put_time(Reply& r, double t, bool as_double);

}  // namespace zcsim
