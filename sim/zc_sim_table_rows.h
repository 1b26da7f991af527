// Rows of the table protocol as the simulator lays them out and reads them:
// a row is an extension of type 32 whose payload is cell 0 (every
// fixed-width value at its offset, then one presence bit per column, least
// significant bit first) followed by each variable-width value as a
// MessagePack binary, in column order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/zc_sim_table.h"

struct ZCBuffer;
class ZCCursor;

namespace zcsim {

constexpr int8_t kRowExtType = 32;

struct RowLayout {
    struct Slot {
        bool fixed = true;
        uint32_t offset = 0;  // fixed: inside cell 0
        uint32_t width = 0;   // fixed: bytes, the mask included
    };
    std::vector<Slot> slots;
    uint32_t fixed_bytes = 0;
    uint32_t bitmap_bytes = 0;
    // The "Offset" a column announces: its offset when fixed, else the
    // fixed part plus the bitmap.
    uint32_t wire_offset(size_t column) const {
        return slots[column].fixed ? slots[column].offset : fixed_bytes + bitmap_bytes;
    }
};

// Gives a column the width its type fixes (integers their natural width,
// strings and binary data of 1...255 bytes that width, everything else
// variable with length 0) and drops a mask where the type has none. False
// for a type code above 11.
bool normalise_column(TableColumn& column);
// The layout of normalised columns.
RowLayout layout_of(const std::vector<TableColumn>& columns);

// Writes one row; 0 or the buffer's failure code.
int write_row(ZCBuffer& out, const std::vector<TableColumn>& columns, const RowLayout& layout,
              const std::vector<TableValue>& values);

// Reads one row of that layout, `size` its payload bytes; false with a
// reason on anything that does not match it (wrong extension type or
// length, a value that runs past the message).
bool read_row(ZCCursor& in, const std::vector<TableColumn>& columns, const RowLayout& layout, TableRow& row,
              size_t& size, std::string& error);

}  // namespace zcsim
