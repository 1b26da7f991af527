// Rows of a table and the handle through which callers reach them.
//
// A row is its encoded size, its cell count and its cells, all cut from the
// table's allocator. The encoded size is the row's payload length on the
// wire: cell 0's fixed part and bitmap, plus each variable cell's binary
// header and bytes; every change of a variable cell keeps it in step.
#pragma once

#include <cstdint>
#include <span>

#include "table/zc_allocator.h"
#include "table/zc_columns.h"
#include "table/zc_value_store.h"

namespace zc {

struct ZCRow {
    uint32_t encoded_size = 0;
    uint32_t cell_count = 0;
    ZCCell* cells = nullptr;
};

}  // namespace zc

// The public handle: a table, or a free-standing row cursor of a table.
// Matches the opaque `struct ZCBaseObject` of the public header.
struct ZCBaseObject {
    zc::ZCColumns* columns = nullptr;
    zc::ZCRow* current = nullptr;  // null when there is none
    zc::allocator_t* allocator = nullptr;
};

namespace zc {

// A fresh row of the column set's layout: every value absent, fixed bytes
// zero, variable cells empty. False when memory runs out (the row is then
// left empty, nothing to release).
bool make_row(const ZCColumns& cols, allocator_t& mem, ZCRow& row);
// Gives a row's memory back (a no-op on an arena).
void free_row(allocator_t& mem, ZCRow& row);

// True when the row was made for the column set as it is now. A cursor made
// before columns were added has the old shape; it reads as absent and takes
// no values.
bool row_fits(const ZCColumns& cols, const ZCRow& row);

bool is_present(const ZCColumns& cols, const ZCRow& row, int index);
void set_present(const ZCColumns& cols, ZCRow& row, int index, bool present);

// A variable cell of a row: replacing its bytes keeps the row's encoded size
// in step. A string cell emptied holds a one-byte empty text.
class ZCRowCell final : public ZCVarCell {
public:
    ZCRowCell(ZCRow& row, ZCCell& cell, allocator_t& mem) : row_(row), cell_(cell), mem_(mem) {}
    bool assign(std::span<const uint8_t> head, std::span<const uint8_t> body) override;
    // Makes room for n bytes (content unset, a zero byte after them); `data`
    // is where they go (null for an empty non-string cell). False when
    // memory runs out or the row's encoded size would pass 32 bits (the
    // cell is then as it was).
    bool resize(size_t n, uint8_t*& data);

private:
    ZCRow& row_;
    ZCCell& cell_;
    allocator_t& mem_;
};

// The column's cell inside a row as the value code sees it: for a fixed
// column its whole width in cell 0, for a variable one the cell's bytes.
std::span<const uint8_t> cell_bytes(const ZCColumnDef& def, const ZCRow& row);
ZCCellOut cell_out(const ZCColumnDef& def, ZCRow& row, ZCRowCell& var);

// Applies a store's outcome to the presence bit.
void apply_outcome(const ZCColumns& cols, ZCRow& row, int index, StoreOutcome outcome);

// Copies a row between two column sets of the same layout: cell 0 as it
// is, every variable cell resized to the source's length. False when memory
// runs out (cells copied so far stay).
bool copy_row_raw(const ZCRow& src, ZCRow& dst, allocator_t& mem);
// True when two column sets lay rows out identically.
bool same_layout(const ZCColumns& a, const ZCColumns& b);

// Copies the values of `src` (of column set `sc`) into `dst` (of `dc`) by
// column name, converting where the types differ.
void copy_row_by_name(const ZCColumns& sc, const ZCRow& src, const ZCColumns& dc, ZCRow& dst, allocator_t& mem);

}  // namespace zc
