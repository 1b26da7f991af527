// ZCResult: what a history read (one result per point) or an alarm read (one
// result for all points) received, kept exactly as it arrived: fixed-size
// records in a chain of chunks, each chunk one allocation, decoded only when
// fetched.
//
// The chain runs from the most recently received chunk (head) to the first
// one (tail) through `next`; a new chunk goes in front of the head. History
// results are fetched head chunk first, each chunk from its last record back
// to its first, so records come out in the reverse of their arrival; alarm
// results walk their chunk forward from its first record.
//
// The head owns the chain; cursor and tail only point into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "transport/zc_buffer.h"
#include "transport/zc_cursor.h"

struct ZCResultChunk {
    std::unique_ptr<ZCResultChunk> next;  // toward the chunks received earlier
    int32_t count = 0;                    // records in the chunk
    int32_t data_length = 0;              // bytes (kept by alarm results)
    std::unique_ptr<uint8_t[]> data;      // count x record size bytes
    uint8_t* read = nullptr;              // the fetch position inside data

    uint8_t* data_end() const { return data.get() + static_cast<size_t>(data_length); }
};

// What a result holds (its `kind`).
enum ZCResultKind : int32_t {
    ZC_RESULT_NOTHING = 0,  // a point the server refused: nothing to fetch
    ZC_RESULT_VALUES = 4,   // value or double records (history)
    ZC_RESULT_STATS = 5,    // statistics records (history)
    ZC_RESULT_ALARMS = 6,   // alarm records
};

// Where a chunk's read pointer starts.
enum class ZCFetchOrder {
    Backward,  // history: from the end of the data toward its start
    Forward,   // alarms: from the start of the data toward its end
};

struct ZCResult {
    // --- fields, in the order the protocol documentation keeps them ---
    double begin = 0;        // the request item's begin time (history)
    double end = 0;          // its end time as sent, after alignment (history)
    double interval = 0;     // the caller's interval (history)
    int32_t kind = ZC_RESULT_NOTHING;
    int32_t value_type = 0;  // the reply's type byte, sign-extended
    int32_t mode = 0;        // the history mode
    int32_t record_size = 0; // bytes per record
    int32_t total = 0;       // records received
    ZCResultChunk* cursor = nullptr;      // the chunk fetching reads from
    std::unique_ptr<ZCResultChunk> head;  // most recently received chunk
    ZCResultChunk* tail = nullptr;        // first received chunk
    std::unique_ptr<uint8_t[]> span;      // zc2_raw_to_span's buffer
    uint8_t time_format = 0;              // 1: times are 8-byte doubles

    ZCResult() = default;
    // Frees the chain iteratively: a long chain must not recurse.
    ~ZCResult();
    ZCResult(const ZCResult&) = delete;
    ZCResult& operator=(const ZCResult&) = delete;

    // Width of a time inside the records: 8 or 4 bytes.
    size_t time_width() const { return time_format ? 8 : 4; }

    // Reads `count` records of record_size bytes from `in` into a new chunk
    // in front of the head, and adds them to the total. The storage grows as
    // the bytes arrive, so a count from the wire never reserves memory for
    // bytes that have not come; it ends as one block of exactly count x
    // record_size bytes. The read pointer starts as `order` says; the cursor
    // is left alone (the reader sets it when the reply is complete).
    // Fails the cursor when the bytes cannot be read or cannot still arrive,
    // record_size is not positive, the sizes or the total would overflow,
    // or memory runs out (kNoMemory). A count of 0 adds an empty chunk.
    // Returns in.ok().
    bool read_chunk(ZCCursor& in, uint32_t count, ZCFetchOrder order);
    // The same through a cursor over `buffer`: 0; -97 when the chunk cannot
    // be read; -96 when memory runs out.
    int read_chunk(ZCBuffer& buffer, uint32_t count, ZCFetchOrder order);

    // Links an already filled chunk of `count` records (`length` bytes) in
    // front of the head; as read_chunk otherwise. -97 when length is not
    // count x record_size or the total would overflow.
    int add_chunk(std::unique_ptr<uint8_t[]> data, int32_t count, int32_t length,
                  ZCFetchOrder order);

    // The next record in history order (the cursor's chunk from its read
    // pointer back, then the chunks after it), or null when none is left.
    // Moves the read pointer back by one record.
    const uint8_t* fetch_backward();
    // The next record in alarm order (the cursor's chunk from its read
    // pointer on, then the chunks after it), or null when none is left.
    const uint8_t* fetch_forward();
};

// A zero-filled result, or null when memory runs out.
std::unique_ptr<ZCResult> zc_make_result();
