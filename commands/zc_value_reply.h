// A current-value reply, read through a cursor without any connection
// policy (the commands add it; the tests and the fuzz target call the same
// reader): the head with the expected count, the items, the end marker.
//
// Per item, in request order: a tag byte. Bit 7 set: no value; from
// server version 0x30100 on a 32-bit code follows, below it the tag itself
// is the code (as a signed byte). Bit 7 clear: a value record of point type
// (tag AND 0x0F) in the connection's time format; types 5-15 carry no bytes.
#pragma once

#include <cstdint>

#include "connection/zc_command_frame.h"
#include "transport/zc_cursor.h"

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
// code. The cursor holds the outcome; the result says which part failed.
ZCReplyPart zc_read_value_reply(ZCCursor& in, uint32_t count, int32_t server_version,
                                bool as_double, const ZCValueOutputs& out);
