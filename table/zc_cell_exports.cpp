// Exported cell accessors and binders: they work on the current row of a
// table or cursor.
#include <cstring>

#include "table/zc_row.h"
#include "table/zc_value_read.h"
#include "zcapi4.h"

namespace {

using namespace zc;

// The column's place in the handle's current row, when there is one.
struct Slot {
    const ZCColumns* cols = nullptr;
    ZCRow* row = nullptr;
    const ZCColumnDef* def = nullptr;
    allocator_t* mem = nullptr;
    // find_slot fills every field; bytes() and present() assume it returned true.
    int index = -1;

    std::span<const uint8_t> bytes() const { return cell_bytes(*def, *row); }
    bool present() const { return is_present(*cols, *row, index); }
};

// Fails for a null handle, no current row, no columns, an unknown index, or a row that does not
// fit the columns; on failure only def may have been written.
bool find_slot(ZCBaseObject* h, int index, Slot& s) {
    if (!h || !h->current || !h->columns) return false;
    s.def = h->columns->def(index);
    if (!s.def || !row_fits(*h->columns, *h->current)) return false;
    s.cols = h->columns;
    s.row = h->current;
    s.mem = h->allocator;
    s.index = index;
    return true;
}

// Scratch memory for results handed to the caller.
class ScratchAlloc final : public ZCValueAlloc {
public:
    explicit ScratchAlloc(allocator_t& mem) : mem_(mem) {}
    // Results come from the arena's scratch child; an arena built without one yields nullptr here.
    void* alloc(size_t n) override { return mem_.alloc_scratch(n); }

private:
    allocator_t& mem_;
};

// A failed lookup makes the bind a silent no-op; otherwise the store sees the column's shape and a
// writable view of the row's cell, and its outcome goes to apply_outcome with the column index.
template <class Store>
void bind(ZCBaseObject* h, int index, Store store) {
    Slot s;
    if (!find_slot(h, index, s)) return;
    ZCRowCell var(*s.row, s.row->cells[s.def->cell], *s.mem);
    const StoreOutcome done = store(s.def->shape(), cell_out(*s.def, *s.row, var));
    apply_outcome(*s.cols, *s.row, index, done);
}

}  // namespace

extern "C" {

ZC_API int zc2_column_null(ZCBaseObject* handle, int index) {
    Slot s;
    // A missing handle, row or column also reads as null (1).
    return find_slot(handle, index, s) && s.present() ? 0 : 1;
}

ZC_API const void* zc2_column_binary(ZCBaseObject* handle, int index) {
    Slot s;
    if (!find_slot(handle, index, s) || !s.present()) return nullptr;
    const std::span<const uint8_t> b = s.bytes();
    if (!b.data()) return nullptr;
    // Variant cells skip their first byte, so the data starts at offset 1; an empty variant gives
    // nullptr.
    return s.def->type == VALUE_VARIANT ? (b.empty() ? nullptr : b.data() + 1) : b.data();
}

ZC_API int zc2_column_bytes(ZCBaseObject* handle, int index) {
    Slot s;
    if (!find_slot(handle, index, s)) return 0;
    const std::span<const uint8_t> b = s.bytes();
    // Cells with a non-zero cell index are measured by their bytes, less the leading byte for
    // variants; cell 0 uses the column's fixed length, with string padding trimmed, so "ab" in an
    // 8-byte column gives 2.
    if (s.def->cell != 0) {
        const size_t n = s.def->type == VALUE_VARIANT && !b.empty() ? b.size() - 1 : b.size();
        return static_cast<int>(n);
    }
    size_t n = s.def->length;
    if (s.def->type == VALUE_STRING)
        while (n > 0 && b[n - 1] == 0) --n;
    return static_cast<int>(n);
}

ZC_API int64_t zc2_column_int(ZCBaseObject* handle, int index) {
    Slot s;
    // A lookup failure and a stored 0 look alike here; zc2_column_null tells them apart.
    return find_slot(handle, index, s) ? read_int(s.def->shape(), s.bytes()) : 0;
}

ZC_API double zc2_column_double(ZCBaseObject* handle, int index) {
    Slot s;
    return find_slot(handle, index, s) ? read_double(s.def->shape(), s.bytes()) : 0.0;
}

ZC_API const char* zc2_column_string(ZCBaseObject* handle, int index) {
    Slot s;
    if (!find_slot(handle, index, s)) return nullptr;
    try {
        const std::optional<std::string> text = read_text(s.def->shape(), s.bytes(), s.present());
        if (!text) return nullptr;
        // The copy, terminator included, lives in scratch memory and stays valid until two further
        // scratch blocks have been started.
        auto* out = static_cast<char*>(s.mem->alloc_scratch(text->size() + 1));
        if (out) std::memcpy(out, text->c_str(), text->size() + 1);
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZC_API TypedValue* zc2_column_value(ZCBaseObject* handle, int index) {
    Slot s;
    if (!find_slot(handle, index, s)) return nullptr;
    // Without an arena the record is a heap block the caller frees.
    ScratchAlloc scratch(*s.mem);
    const bool arena = s.mem->is_arena();
    TypedValue* v = read_value(s.def->shape(), s.bytes(), s.present(), arena ? &scratch : nullptr);
    // The flag marks the record as arena memory, in contrast to the heap record the caller frees.
    if (v && arena) v->flags |= VALUE_FLAG_ARENA;
    return v;
}

ZC_API int zc2_value_type(ZCBaseObject* handle, int index) {
    Slot s;
    return find_slot(handle, index, s) ? value_type(s.def->shape(), s.bytes(), s.present()) : 0;
}

ZC_API void zc2_bind_bool(ZCBaseObject* handle, int index, int value) {
    // Binders differ only in the store call and type tag; booleans pass a mask of -1, the integer
    // binders pass the caller's mask.
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_int(c, o, value, VALUE_BOOL, -1); });
}

ZC_API void zc2_bind_int8(ZCBaseObject* handle, int index, int value, int64_t mask) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_int(c, o, value, VALUE_INT8, mask); });
}

ZC_API void zc2_bind_int16(ZCBaseObject* handle, int index, int value, int64_t mask) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_int(c, o, value, VALUE_INT16, mask); });
}

ZC_API void zc2_bind_int32(ZCBaseObject* handle, int index, int value, int64_t mask) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_int(c, o, value, VALUE_INT32, mask); });
}

ZC_API void zc2_bind_int(ZCBaseObject* handle, int index, int64_t value, int64_t mask) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_int(c, o, value, VALUE_INT64, mask); });
}

ZC_API void zc2_bind_float(ZCBaseObject* handle, int index, float value) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_floating(c, o, value, VALUE_FLOAT); });
}

ZC_API void zc2_bind_double(ZCBaseObject* handle, int index, double value) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_floating(c, o, value, VALUE_DOUBLE); });
}

ZC_API void zc2_bind_string(ZCBaseObject* handle, int index, const char* text) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_text(c, o, text); });
}

ZC_API void zc2_bind_binary(ZCBaseObject* handle, int index, const void* data, int length) {
    // The length is passed on as given; store_bytes decides what a negative or oversized length
    // does.
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_bytes(c, o, data, length); });
}

ZC_API void zc2_bind_value(ZCBaseObject* handle, int index, const TypedValue* value) {
    bind(handle, index, [&](const ZCColumnShape& c, ZCCellOut o) { return store_value(c, o, value); });
}

}  // extern "C"
