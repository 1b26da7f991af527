// The items of a current-value reply, read from a buffer without any
// connection policy (the commands add it; the fuzz target drives this
// directly).
//
// Per item, in request order: a tag byte. Bit 7 set: no value; from
// server version 0x30100 on a 32-bit code follows, below it the tag itself
// is the code (as a signed byte). Bit 7 clear: a value record of point type
// (tag AND 0x0F) in the connection's time format; types 5-15 carry no bytes.
#pragma once

#include <cstdint>

#include "transport/zc_buffer.h"

// The caller's arrays, one element per item. `last` receives the item's
// error code (0 for a value), or with `types` set the point type instead.
struct ZCValueOutputs {
    double* times;
    short* status;
    double* values;
    int* last;
    bool types;
};

// An item without a value reads as time 0, value 0, status 0x8000 and its
// code. 0, or -97 when the items cannot be read.
int zc_read_value_items(ZCBuffer& in, uint32_t count, int32_t server_version, bool as_double,
                        const ZCValueOutputs& out);
