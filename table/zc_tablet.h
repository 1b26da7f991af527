// ZCTablet: the row container of the table protocol. It owns its column
// set, its rows and the arena all row storage is cut from. The handle the
// exports pass around is the ZCBaseObject part of a table or of a row
// cursor made by new_cursor().
#pragma once

#include <cstdint>
#include <vector>

#include "table/zc_row.h"

namespace zc {

class ZCTablet : public ZCBaseObject {
public:
    // A new empty table (name truncated to 31 characters), or null when
    // memory runs out.
    static ZCTablet* create(const char* name);
    virtual ~ZCTablet();
    ZCTablet(const ZCTablet&) = delete;
    ZCTablet& operator=(const ZCTablet&) = delete;

    static ZCTablet* from(ZCBaseObject* handle) { return static_cast<ZCTablet*>(handle); }

    ZCColumns& cols() { return *owned_; }
    const ZCColumns& cols() const { return *owned_; }
    allocator_t& mem() { return *allocator; }
    // Null when the heap stands in for the arena.
    buffer_allocator* arena();

    // 0, or -1 when the table already has rows or the type is above 11.
    int add_column(const char* name, int type, int length, int mask, const char* text_a, const char* expression);

    uint64_t row_count() const { return rows_.size(); }
    ZCRow* row(uint64_t i) { return i < rows_.size() ? &rows_[i] : nullptr; }
    const ZCRow* row(uint64_t i) const { return i < rows_.size() ? &rows_[i] : nullptr; }
    // Appends an empty row and makes it current; null when memory runs out.
    ZCRow* append_row();
    // Removes the last row; the current row is dropped with it.
    void rollback();
    // Row i current (0), or no current row (-1).
    int set_rowid(int64_t i);
    bool reserve(uint64_t rows);
    // Drops every row and cursor; arena blocks go back to the free queue.
    void clear();
    // A free-standing cursor with an empty row, living until clear or
    // destruction; null when memory runs out.
    ZCBaseObject* new_cursor();

private:
    ZCTablet(ZCColumns* cols, allocator_t* mem);
    void release_rows();

    ZCColumns* owned_;
    std::vector<ZCRow> rows_;
    // Kept so their memory can be given back when the heap stands in for
    // the arena; an arena frees them with its blocks.
    std::vector<ZCBaseObject*> cursors_;
};

// The table behind a handle made by the table exports (tables only).
inline ZCTablet* as_table(ZCBaseObject* handle) { return handle ? ZCTablet::from(handle) : nullptr; }

}  // namespace zc
