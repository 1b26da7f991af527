// Reading a message of the table protocol: the header map into a new
// message, and row batches into a table. The reader is tolerant: keys are
// recognised by short prefixes and what it does not know is skipped. Every
// count and length from the wire is checked against its cap and against
// what the message can still hold before anything is made for it.
//
// Results: 0; -1 an unexpected MessagePack byte, an unknown key kind, a
// count over its cap or nesting too deep; 1 a key of 64 bytes or more or a
// column name of 32 or more; -96 out of memory; otherwise the block
// reader's code (short data, a failed or timed-out read).
#pragma once

#include "table/zc_service.h"
#include "transport/zc_buffer.h"

namespace zc {

// Caps of what one message may announce.
inline constexpr uint64_t kMaxOptions = 65536;
inline constexpr uint64_t kMaxColumns = 4096;
inline constexpr uint64_t kMaxColumnPairs = 64;
inline constexpr uint64_t kMaxFilters = 65536;
inline constexpr uint64_t kMaxKeys = 1u << 24;
inline constexpr uint64_t kMaxBatchRows = 0x7FFFFFFF;
// Keys of the header map, of "Exte..." maps and of filters are read into a
// buffer of this size; a longer one fails the message with 1.
inline constexpr size_t kKeyBuffer = 64;
inline constexpr size_t kNameBuffer = 32;

// Reads one header; `out` is the new message (null on failure).
int read_header(ZCBuffer& in, service_t*& out);
// Reads one batch into the table: end = true when the end marker came
// instead. A row that fails is removed again; rows before it stay.
int read_batch(ZCBuffer& in, ZCTablet& table, bool& end);

// A response's batches beyond these counts are refused: a server that keeps
// sending (empty) batches would otherwise hold the caller forever.
inline constexpr int kMaxBatches = 1 << 20;
inline constexpr uint64_t kMaxResponseRows = uint64_t{1} << 26;

// Reads batches into the table until the end marker: 0, a batch's code, or
// -1 past kMaxBatches batches or kMaxResponseRows rows.
int read_rows_to_end(ZCBuffer& in, ZCTablet& table);

}  // namespace zc
