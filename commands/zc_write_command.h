// What the history, archive, cache, snapshot and alarm writes share: the
// write flags, the record layout, and the end of the exchange (the gateway's
// single byte, no reply at all, or one result code per point block).
#pragma once

#include <cstdint>
#include <functional>
#include <new>

#include "connection/zc_command_frame.h"
#include "zcapi4.h"

class ZCConnection;

// Write flags: the 16-bit field of the head that reads use as by-name flag.
enum ZCWriteFlag : uint16_t {
    ZC_WRITE_BY_NAME = 0x0001,   // point blocks name their point by text
    ZC_WRITE_CACHE = 0x0004,     // into the cache instead of the history
    ZC_WRITE_NO_REPLY = 0x0008,  // the server answers nothing
    ZC_WRITE_ONE_BYTE = 0x0100,  // the server answers one raw byte (gateways)
};

// The most records one history write by id or by name may carry.
constexpr int kZCMaxHistoryRecords = 100000;

constexpr uint8_t kZCWriteKind = 0x29;
constexpr uint8_t kZCAlarmWriteKind = 0x2A;

// The texts a write prints on the standard error stream. `read_packet` is
// for a failure after the reply head (null: none).
struct ZCWriteMessages {
    const char* send;
    const char* read_packet;
};

constexpr char kZCWriteHeadError[] = "write_history: read head error\n";

// The caller's record arrays; record i is (times[i], statuses[i], values[i]).
struct ZCWriteArrays {
    const double* times = nullptr;
    const short* statuses = nullptr;
    const double* values = nullptr;
};

// `flags` with the one-byte bit added on a gateway connection.
uint16_t zc_write_flags(const ZCConnection& connection, uint16_t flags);

// Puts the head of a write request on `cmd`: command and kind, the
// database, `flags` with the one-byte bit added on a gateway (as
// zc_write_flags; returned, for zc_finish_write) and the block count.
uint16_t zc_write_head(ZCCommand& cmd, uint32_t command, uint8_t kind, uint16_t database,
                       uint16_t flags, uint32_t count);

// One record: time (4 or 8 bytes by the connection's format), status, value
// by type. Recorded on `cmd` like every other write.
void zc_write_record(ZCCommand& cmd, int type, double time, short status, double value);

// A point block's tail after its id or name: type byte, record count, and
// the records at `indices` (all of 0..count-1 when null).
void zc_write_block_records(ZCCommand& cmd, int type, int count, const int* indices,
                            const ZCWriteArrays& records);

// Sends the request and ends the exchange by the flags actually sent:
// 0x0100 reads one raw byte (0, or -1 with the connection broken); 0x0008
// returns 0; otherwise reads the reply head with `blocks` (printing the head
// message), `blocks` codes handed to `store` in order, and the end marker.
// A send failure prints messages.send and returns -97.
int zc_finish_write(ZCCommand& cmd, uint16_t flags, uint32_t blocks, const char* head_message,
                    const ZCWriteMessages& messages,
                    const std::function<void(uint32_t, int32_t)>& store);

// Runs an export body: a failed allocation (opening a routed connection,
// grouping records) becomes -96 instead of crossing the C interface.
template <typename Body>
int zc_guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ZC_ERR_NO_MEMORY;
    } catch (...) {
        return ZC_ERR_INVALID;
    }
}
