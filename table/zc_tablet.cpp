// Tables: rows, cursors and their arena.
#include "table/zc_tablet.h"

#include <new>

namespace zc {

// owned_ and the base class's columns point at the same column set; the table deletes it through
// owned_.
ZCTablet::ZCTablet(ZCColumns* cols, allocator_t* mem) : owned_(cols) {
    columns = cols;
    allocator = mem;
}

// An arena allocator is tried first. If it cannot be made, or it has no scratch buffer, the shared
// fallback allocator is used instead. The fallback is never deleted, which is why every cleanup
// path below compares against it.
ZCTablet* ZCTablet::create(const char* name) {
    auto* cols = new (std::nothrow) ZCColumns;
    if (!cols) return nullptr;
    cols->set_name(name);
    allocator_t* mem = new (std::nothrow) buffer_allocator(0, true);
    if (mem && !static_cast<buffer_allocator*>(mem)->scratch()) {
        delete mem;
        mem = nullptr;
    }
    if (!mem) mem = &allocator_t::fallback();
    auto* t = new (std::nothrow) ZCTablet(cols, mem);
    if (!t) {
        if (mem != &allocator_t::fallback()) delete mem;
        delete cols;
    }
    return t;
}

ZCTablet::~ZCTablet() {
    // Rows and cursors are freed through the allocator, so they must go before it is deleted.
    release_rows();
    if (allocator != &allocator_t::fallback()) delete allocator;
    delete owned_;
}

buffer_allocator* ZCTablet::arena() {
    return allocator->is_arena() ? static_cast<buffer_allocator*>(allocator) : nullptr;
}

int ZCTablet::add_column(const char* name, int type, int length, int mask, const char* text_a,
                         const char* expression) {
    // Rows are made to the column set's shape, so the layout is frozen once the first row exists.
    if (!rows_.empty()) return -1;
    return owned_->add_column(name, type, length, mask, text_a, expression) ? 0 : -1;
}

ZCRow* ZCTablet::append_row() {
    ZCRow row;
    // Row storage is taken before push_back; if the vector then cannot grow, that storage is
    // handed back.
    if (!make_row(*owned_, *allocator, row)) return nullptr;
    try {
        rows_.push_back(row);
    } catch (const std::bad_alloc&) {
        free_row(*allocator, row);
        return nullptr;
    }
    current = &rows_.back();
    return current;
}

void ZCTablet::rollback() {
    if (rows_.empty()) return;
    // current is cleared only when it points at the row being removed; a current row set elsewhere
    // is left alone.
    if (current == &rows_.back()) current = nullptr;
    free_row(*allocator, rows_.back());
    rows_.pop_back();
}

int ZCTablet::set_rowid(int64_t i) {
    if (i < 0 || static_cast<uint64_t>(i) >= rows_.size()) {
        current = nullptr;
        return -1;
    }
    current = &rows_[static_cast<size_t>(i)];
    return 0;
}

// Growing the vector can move every row, so an index for a current row inside the list is kept and
// its pointer rebuilt afterwards. A current pointer outside the list is left untouched.
bool ZCTablet::reserve(uint64_t n) {
    // The current row lives in the list; it moves with it.
    const bool in_list = current && !rows_.empty() && current >= rows_.data() && current < rows_.data() + rows_.size();
    const size_t at = in_list ? static_cast<size_t>(current - rows_.data()) : 0;
    try {
        // Checked first, so an oversized request returns false instead of relying on reserve's
        // length_error.
        if (n > rows_.max_size()) return false;
        rows_.reserve(static_cast<size_t>(n));
    } catch (const std::exception&) {
        return false;
    }
    if (in_list) current = &rows_[at];
    return true;
}

void ZCTablet::release_rows() {
    for (ZCRow& r : rows_) free_row(*allocator, r);
    for (ZCBaseObject* c : cursors_) {
        // A cursor owns its row's storage, the ZCRow record and the cursor memory itself; all
        // three are released.
        if (c->current) free_row(*allocator, *c->current);
        allocator->release(c->current);
        allocator->release(c);
    }
    rows_.clear();
    cursors_.clear();
    current = nullptr;
}

void ZCTablet::clear() {
    release_rows();
    // reset_all runs only after every row has been freed, so nothing still points into the blocks
    // it resets.
    allocator->reset_all();
}

ZCBaseObject* ZCTablet::new_cursor() {
    try {
        // Reserving first means the push_back at the end cannot throw after arena memory and a row
        // have been taken.
        cursors_.reserve(cursors_.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* cursor_mem = allocator->alloc(sizeof(ZCBaseObject));
    void* row_mem = allocator->alloc(sizeof(ZCRow));
    if (!cursor_mem || !row_mem) {
        allocator->release(cursor_mem);
        allocator->release(row_mem);
        return nullptr;
    }
    auto* cursor = new (cursor_mem) ZCBaseObject;
    auto* row = new (row_mem) ZCRow;
    // The objects were built with placement new and have no destructors run; only their memory is
    // released.
    if (!make_row(*owned_, *allocator, *row)) {
        allocator->release(cursor_mem);
        allocator->release(row_mem);
        return nullptr;
    }
    cursor->columns = owned_;
    cursor->current = row;
    cursor->allocator = allocator;
    cursors_.push_back(cursor);
    return cursor;
}

}  // namespace zc
