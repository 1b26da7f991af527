// History records: what a mode answers with, how many bytes a record takes,
// and decoding a record kept in a result (records stay in wire form until
// they are fetched).
//
// Modes: 0 raw, 1 span, 2 plot, 4 arch (value records, laid out by the
// point type in the low four bits of the reply's type byte); 8 flow, 9 max,
// 10 min, 11 avg, 12 mean, 13 stdev, 14 sum (double records); 15 stat
// (statistics records). Every other mode has no record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zcapi4.h"

struct ZCResult;

enum ZCHistoryMode : int32_t {
    ZC_MODE_RAW = 0,
    ZC_MODE_SPAN = 1,
    ZC_MODE_PLOT = 2,
    ZC_MODE_ARCH = 4,
    ZC_MODE_FLOW = 8,
    ZC_MODE_SUM = 14,
    ZC_MODE_STAT = 15,
};

// Bytes of one record for `mode`, the reply's (signed) type byte and the
// time format; 0 when such a record cannot be read (a mode without records,
// or a value record of point type 5-15).
size_t zc_history_record_size(int32_t mode, int type_byte, bool as_double);

// Result kind of a mode's records: 4 value and double records, 5
// statistics records.
int32_t zc_history_result_kind(int32_t mode);

// Step 2 of every history read: the end pulled back by whole seconds so
// that end - begin is a multiple of the interval (up to the fraction).
// Arguments whose scaled values do not fit in 64 bits leave the end as it is.
double zc_history_align_end(double begin, double end, double interval);

// Decodes a value or double record of `result` (its mode, type byte and
// time format): time, status, and the value (left untouched for value
// records of point types without a layout).
void zc_decode_timed_record(const ZCResult& result, const uint8_t* record, double& time,
                            int16_t& status, double& value);
// Decodes a statistics record, every time widened to a double.
void zc_decode_stat_record(const ZCResult& result, const uint8_t* record, ZCStatValue& out);
