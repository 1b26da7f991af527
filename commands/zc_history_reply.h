// Reading the point data of a history reply (after its head) into the
// results of the request, in either of the two forms servers use:
//
//   tagged chunks (servers from 0x30200 on): repeated [marker (int8, > 0),
//     point index (int32), type byte (int8), then a code (int32) when the
//     type byte is negative, else a record count n (int32) and n records],
//     ended by a marker of 0 or below;
//   point by point (older servers and every top read): per point in request
//     order a type byte, then a code when it is negative, else counted blocks
//     [n (int32), n records] ended by an n of 0 or below.
//
// Every count, index and size comes from the wire and is checked before use:
// an index outside the request, a record that cannot be read (mode without
// records, point type 5-15), a count whose bytes would overflow, or a point
// whose later chunk names another type byte than its first is malformed.
// Storage grows only as record bytes arrive (ZCResult::read_chunk).
//
// The whole reply is read: the head with `count` items, the point data in
// the given form, the end marker and the rest of the message.
//
// The results must exist, with mode and time format filled. errors[i] gets
// 0 or the server's code for every point the reply mentions; points it does
// not mention keep -10 (set here first), since nothing was received for
// them. A malformed or short reply fails the cursor (kNoMemory when memory
// runs out). The caller owns the policy (messages, broken connection,
// freeing the results).
#pragma once

#include "connection/zc_command_frame.h"
#include "transport/zc_cursor.h"

struct ZCResult;

enum class ZCHistoryForm : uint8_t { kTagged, kPoints };

ZCReplyPart zc_read_history_reply(ZCCursor& in, ZCHistoryForm form, ZCResult* const* results,
                                  int count, int* errors);
