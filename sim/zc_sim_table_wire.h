// Table messages on the wire, the simulator's side: reading a whole request
// and writing a response.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/zc_sim_table.h"

struct ZCBuffer;
class ZCCursor;

namespace zcsim {

// Caps on what a request may hold.
constexpr size_t kMaxTableRequest = 64u << 20;  // bytes of the rows of one request
constexpr int64_t kMaxTableItems = 1 << 20;     // options, columns, keys, filters, rows per batch
constexpr size_t kMaxTableKey = 255;            // bytes of an option or map key

// Whether a message's first byte opens a table request (a MessagePack map).
inline bool is_table_request(uint8_t first) {
    return (first & 0xF0) == 0x80 || first == 0xDE || first == 0xDF;
}

// Reads one request whose first byte, `first`, has been read: the header
// map, the row batches and the nil end marker, which must end the message.
// False with a reason when the request is malformed; the cursor then tells
// whether the connection failed.
bool read_table_request(ZCCursor& in, uint8_t first, TableRequest& out, std::string& error);

// Writes the response header, then, when it has columns, its rows in
// batches of `batch_rows` and the nil end marker. Does not end the message.
// 0 or the buffer's failure code.
int write_table_response(ZCBuffer& out, const TableResponse& response, size_t batch_rows);

}  // namespace zcsim
