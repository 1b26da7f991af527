// Alarm records as the alarm reads receive them (big-endian, T = 4 or 8
// bytes by the connection's time format, 3T + 12 bytes in all):
//   "TM" (T), "TF" (T), "TA" (T), "ID" (4), value type (1: 0x20 + point
//   type), one byte not interpreted, "DS" (2), "AV" (4: float32 for AX and
//   R8, int16 in the first two bytes for I2, int32 for I4; unused for DX,
//   whose value is bit 0 of the status word's low byte).
// An alarm read keeps them undecoded in a result of kind 6 and decodes one
// record per fetch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "commands/zc_result.h"
#include "connection/zc_command_frame.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

// 24 or 36.
inline size_t zc_alarm_record_size(bool as_double) { return as_double ? 36 : 24; }

// Decodes the record at `p` into `out`; "AV" is left as it was for a value
// type other than 0x20-0x24.
void zc_decode_alarm_record(const uint8_t* p, bool as_double, ZCAlarmValue& out);

// An alarm reply: the head with its record count (the server decides how
// many), the records and the end marker, as a new result of kind 6 (one
// chunk, fetched forward). When the cursor fails nothing is handed out.
ZCReplyPart zc_read_alarm_reply(ZCCursor& in, bool as_double, std::unique_ptr<ZCResult>& out);
