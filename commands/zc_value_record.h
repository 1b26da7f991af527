// Value records of the binary commands: times in either wire format, the
// current-value record that follows a read's tag byte, and a value written
// by a point type. Decoding works on bytes in memory, so the records that
// result sets keep can be decoded with the same code as those read off the
// wire.
//
// Point types: 0 AX (single float), 1 DX (one bit), 2 I2 (16-bit integer),
// 3 I4 (32-bit integer), 4 R8 (double). Other types have no value layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/zc_buffer.h"
#include "transport/zc_cursor.h"

enum ZCPointType : int {
    ZC_POINT_AX = 0,
    ZC_POINT_DX = 1,
    ZC_POINT_I2 = 2,
    ZC_POINT_I4 = 3,
    ZC_POINT_R8 = 4,
};

inline bool zc_point_type_known(int type) { return type >= ZC_POINT_AX && type <= ZC_POINT_R8; }

// A current value as the interface hands it out.
struct ZCValueRecord {
    double time = 0;
    int16_t status = 0;
    double value = 0;
};

// Width of a time on the wire: 8 (double) or 4 (whole seconds).
inline size_t zc_time_width(bool as_double) { return as_double ? 8 : 4; }
// Bytes of a point type's value: 4, 1, 2, 4, 8; 0 for an unknown type.
size_t zc_point_value_width(int type);

// --- decoding from memory (big-endian) ---
// A time, widened to a double when it travels as whole seconds.
double zc_decode_time(const uint8_t* p, bool as_double);
// A value of a point type (DX: bit 0 of its byte); 0 for an unknown type.
double zc_decode_point_value(const uint8_t* p, int type);

// --- current-value records (after a read's tag byte) ---
// Bytes of the record: time, status, value; for DX time, status high byte,
// status low byte, value byte. 0 for an unknown type (5-15 carry no bytes).
size_t zc_value_record_size(int type, bool as_double);
// Decodes a record of zc_value_record_size bytes. DX: status := high x 256 +
// (low AND 0xFE) + (value byte AND 1); value := value byte AND 1. Unknown
// types give time 0, status 0, value 0.
ZCValueRecord zc_decode_value_record(const uint8_t* p, int type, bool as_double);
// Reads and decodes one record (zeros once the cursor has failed).
ZCValueRecord zc_read_value_record(ZCCursor& in, int type, bool as_double);

// --- writing ---
// A time: a double, or whole seconds truncated toward zero. Times beyond
// the 32-bit range are clamped to it and NaN sends 0, where a plain
// conversion would be undefined.
int zc_write_time(ZCBuffer& out, bool as_double, double t);
// A value by point type: AX single float; DX one byte, the integer AND 1;
// I2 the low 16 bits of the integer; I4 the integer; R8 the double. The
// integer is the value truncated toward zero, clamped to the 32-bit range
// (NaN gives 0). An unknown type writes nothing and returns -1.
int zc_write_point_value(ZCBuffer& out, int type, double value);
// The integer a written value becomes (the rule above).
int32_t zc_value_to_int(double value);
