// Request iterators: the first row's setters name the columns (the
// template), later setters fill the columns in template order.
#include <new>

#include "api3/zc3_types.h"

namespace {

using Pending = ZC3Iterator::Pending;

// int32 and double values are bound as they are; every other type is bound as text.
void store(ZCBaseObject* table, int column, const Pending& v) {
    switch (v.type) {
        case VALUE_INT32: zc2_bind_int(table, column, v.integer, -1); break;
        case VALUE_DOUBLE: zc2_bind_double(table, column, v.real); break;
        default: zc2_bind_string(table, column, v.text.c_str()); break;
    }
}

// Until the template is done, each call adds a column named by name and queues its value. After
// that, each call advances position and writes to column position % columns. For example, with 3
// columns, positions 6, 7 and 8 go to columns 0, 1 and 2, and a new row is appended at 6.
int set(ZC3Iterator* it, const char* name, Pending v) {
    if (!it) return ZC_ERR_NO_OBJECT;
    // Setters on a result iterator succeed and do nothing.
    if (it->kind != ZC3Iterator::kRequest) return 0;
    ZCBaseObject* table = zc2_get_table(it->request);
    if (!it->template_done) {
        // The column count grows even without a table, so later positions still wrap the same way.
        ++it->columns;
        if (table) zc2_add_column(table, name ? name : "", v.type, 0, 0, nullptr, nullptr);
        try {
            it->pending.push_back(std::move(v));
        } catch (const std::bad_alloc&) {
            return ZC_ERR_NO_MEMORY;
        }
        return 0;
    }
    // A template without columns has nowhere to put a value.
    if (it->columns <= 0) return 0;
    ++it->position;
    const int column = it->position % it->columns;
    if (table && column == 0) zc2_append_row(table);
    if (table) store(table, column, v);
    return 0;
}

Pending integer(int64_t value) {
    Pending p;
    p.type = VALUE_INT32;
    p.integer = value;
    return p;
}

}  // namespace

namespace zc3 {

// Ends the template. The queued values go into the first row, and later calls return 0 without
// doing anything.
int request_next(ZC3Iterator& it) {
    if (it.template_done) return 0;
    it.template_done = true;
    ZCBaseObject* table = zc2_get_table(it.request);
    if (table && !it.pending.empty()) {
        zc2_append_row(table);
        for (const Pending& v : it.pending) store(table, ++it.position, v);
    } else {
        // Without a table, only position moves on, keeping later column numbers in step.
        it.position += static_cast<int>(it.pending.size());
    }
    it.pending.clear();
    // The queue is not used again once the template is done, so its memory is released.
    it.pending.shrink_to_fit();
    return 0;
}

}  // namespace zc3

extern "C" {

// The int is carried in the 64-bit field and tagged as VALUE_INT32.
ZC_API int zc3_iterator_set_int(ZC3Iterator* it, const char* name, int value) {
    return set(it, name, integer(value));
}

ZC_API int zc3_iterator_set_double(ZC3Iterator* it, const char* name, double value) {
    Pending p;
    p.type = VALUE_DOUBLE;
    p.real = value;
    return set(it, name, std::move(p));
}

ZC_API int zc3_iterator_set_string(ZC3Iterator* it, const char* name, const char* text) {
    Pending p;
    p.type = VALUE_STRING;
    try {
        p.text = text ? text : "";
    } catch (const std::bad_alloc&) {
        return ZC_ERR_NO_MEMORY;
    }
    return set(it, name, std::move(p));
}

// Shorthands for the "ID" and "GN" columns, the same columns that group tables use.
ZC_API int zc3_iterator_set_id(ZC3Iterator* it, int value) { return zc3_iterator_set_int(it, "ID", value); }

ZC_API int zc3_iterator_set_name(ZC3Iterator* it, const char* text) {
    return zc3_iterator_set_string(it, "GN", text);
}

}  // extern "C"
