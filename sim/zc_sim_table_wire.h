// Table messages on the wire, the simulator's side: reading a whole request
// and writing a response.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/zc_sim_table.h"

struct ZCBuffer;

namespace zcsim {

// Caps on what a request may hold.
constexpr size_t kMaxTableRequest = 16u << 20;  // payload bytes of one request message
constexpr int64_t kMaxTableItems = 1 << 20;     // options, columns, keys, filters, rows per batch
constexpr size_t kMaxTableKey = 255;            // bytes of an option or map key
constexpr int kMaxTableDepth = 8;               // nesting of skipped arrays and maps

// Whether a message's first byte opens a table request (a MessagePack map).
inline bool is_table_request(uint8_t first) {
    return (first & 0xF0) == 0x80 || first == 0xDE || first == 0xDF;
}

// Reads one request from the payload of its whole message: the header map,
// the row batches and the nil end marker, which must end the payload. False
// with a reason when the request is malformed.
bool read_table_request(const uint8_t* payload, size_t size, TableRequest& out, std::string& error);

// Writes the response header, then, when it has columns, its rows in
// batches of `batch_rows` and the nil end marker. Does not end the message.
// 0 or the buffer's failure code.
int write_table_response(ZCBuffer& out, const TableResponse& response, size_t batch_rows);

}  // namespace zcsim
