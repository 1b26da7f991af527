// Exported table functions: making tables, columns and rows.
#include "table/zc_tablet.h"
#include "zcapi4.h"

using zc::as_table;
using zc::ZCTablet;

extern "C" {

// Whatever ZCTablet::create gives is returned as the handle, so a creation that fails reaches the
// caller as null.
ZC_API ZCBaseObject* zc2_new_table(const char* name) { return ZCTablet::create(name); }

ZC_API void zc2_free_table(ZCBaseObject* table) { delete as_table(table); }

ZC_API void zc2_clear_table(ZCBaseObject* table) {
    if (table) as_table(table)->clear();
}

ZC_API ZCBaseObject* zc2_copy_table(ZCBaseObject* table) {
    ZCTablet* src = as_table(table);
    if (!src) return nullptr;
    ZCTablet* copy = ZCTablet::create(src->cols().name());
    if (!copy) return nullptr;
    bool ok = true;
    // Columns are added in the source's order through add_like; the `ok &&` stops adding after the
    // first failure.
    for (const zc::ZCColumnDef& d : src->cols().defs()) ok = ok && copy->cols().add_like(d);
    // Each row goes over raw because the copy's columns were built like the source's. Any failure
    // deletes the partial copy and returns null.
    for (uint64_t i = 0; ok && i < src->row_count(); ++i) {
        zc::ZCRow* row = copy->append_row();
        ok = row && zc::copy_row_raw(*src->row(i), *row, copy->mem());
    }
    if (!ok) {
        delete copy;
        return nullptr;
    }
    // The copy is handed back with no current row, whatever appending left there.
    copy->current = nullptr;
    return copy;
}

ZC_API int zc2_add_column(ZCBaseObject* table, const char* name, int type, int length, int mask, const char* text,
                          const char* expression) {
    if (!table) return -1;
    return as_table(table)->add_column(name, type, length, mask, text, expression);
}

ZC_API int zc2_column_count(ZCBaseObject* table) {
    // Reads `columns` straight from the handle rather than through as_table, as the other column
    // queries below do, so a row cursor answers too.
    return table ? static_cast<int>(table->columns->column_count()) : 0;
}

ZC_API int64_t zc2_row_count(ZCBaseObject* table) {
    return table ? static_cast<int64_t>(as_table(table)->row_count()) : 0;
}

ZC_API int zc2_reserve(ZCBaseObject* table, int64_t rows) {
    if (!table || rows < 0) return -1;
    return as_table(table)->reserve(static_cast<uint64_t>(rows)) ? 0 : -1;
}

ZC_API int zc2_append_row(ZCBaseObject* table) {
    if (!table) return -1;
    return as_table(table)->append_row() ? 0 : -1;
}

ZC_API int zc2_append(ZCBaseObject* table, ZCBaseObject* row) {
    if (!table || !row) return -1;
    ZCTablet* dst = as_table(table);
    const zc::ZCRow* src = row->current;
    // With no current row, or one made before columns were added, `src` is null. The appended row
    // then stays fresh, with every value absent.
    if (src && !zc::row_fits(*row->columns, *src)) src = nullptr;
    // A row of this very table moves when the row list grows: copy it aside.
    zc::ZCRow staged{};
    if (src && row == table) {
        if (!zc::make_row(dst->cols(), dst->mem(), staged) || !zc::copy_row_raw(*src, staged, dst->mem())) {
            zc::free_row(dst->mem(), staged);
            return -1;
        }
        src = &staged;
    }
    zc::ZCRow* added = dst->append_row();
    bool ok = added != nullptr;
    if (ok && src) {
        // Equal layouts copy cells raw. Otherwise values are matched by column name, and that copy
        // has no result, so `ok` only reflects the append.
        if (zc::same_layout(*row->columns, dst->cols())) ok = zc::copy_row_raw(*src, *added, dst->mem());
        else zc::copy_row_by_name(*row->columns, *src, dst->cols(), *added, dst->mem());
    }
    zc::free_row(dst->mem(), staged);
    return ok ? 0 : -1;
}

ZC_API int zc2_rollback(ZCBaseObject* table) {
    if (!table) return -1;
    as_table(table)->rollback();
    return 0;
}

ZC_API int zc2_set_rowid(ZCBaseObject* table, int64_t index) {
    return table ? as_table(table)->set_rowid(index) : -1;
}

ZC_API ZCBaseObject* zc2_new_row(ZCBaseObject* table) { return table ? as_table(table)->new_cursor() : nullptr; }

ZC_API int zc2_column_index(ZCBaseObject* table, const char* name) {
    return table && name ? table->columns->find(name) : -1;
}

ZC_API const char* zc2_column_name(ZCBaseObject* table, int index) {
    const zc::ZCColumnDef* d = table ? table->columns->def(index) : nullptr;
    return d ? d->name : nullptr;
}

ZC_API int zc2_column_type(ZCBaseObject* table, int index) {
    const zc::ZCColumnDef* d = table ? table->columns->def(index) : nullptr;
    return d ? d->type : 0;
}

ZC_API int zc2_column_length(ZCBaseObject* table, int index) {
    const zc::ZCColumnDef* d = table ? table->columns->def(index) : nullptr;
    return d ? static_cast<int>(d->length) : 0;
}

}  // extern "C"
