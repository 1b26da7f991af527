// Copying rows between tables: raw between equal layouts, by name otherwise.
#include <cstdlib>
#include <cstring>

#include "table/zc_row.h"
#include "table/zc_value_read.h"

namespace zc {

bool same_layout(const ZCColumns& a, const ZCColumns& b) {
    // The signature alone could collide; the shape must agree as well.
    return a.signature() == b.signature() && a.cell_count() == b.cell_count() &&
           a.fixed_size() == b.fixed_size() && a.bitmap_size() == b.bitmap_size();
}

bool copy_row_raw(const ZCRow& src, ZCRow& dst, allocator_t& mem) {
    if (src.cell_count != dst.cell_count) return false;
    if (src.cell_count == 0) return true;
    std::memcpy(dst.cells[0].data, src.cells[0].data, dst.cells[0].length + dst.cells[0].header);
    for (uint32_t i = 1; i < src.cell_count; ++i) {
        const ZCCell& s = src.cells[i];
        ZCRowCell cell(dst, dst.cells[i], mem);
        if (!cell.assign({}, {s.data, s.data ? s.length : 0})) return false;
    }
    return true;
}

namespace {

// The value bytes of a column as raw-byte storing wants them: a fixed
// string without its padding zeros, else the value without mask.
std::span<const uint8_t> raw_value(const ZCColumnDef& def, const ZCRow& row) {
    const std::span<const uint8_t> cell = cell_bytes(def, row);
    if (def.cell != 0) return cell;
    if (def.type == VALUE_STRING) {
        size_t n = def.length;
        while (n > 0 && cell[n - 1] == 0) --n;
        return cell.first(n);
    }
    return resolve_cell(def.shape(), cell).bytes;
}

// One present value from a source column into a destination column.
StoreOutcome copy_value(const ZCColumnDef& sd, const ZCRow& src, const ZCColumnDef& dd, ZCCellOut out,
                        ZCRowCell& var) {
    const ZCColumnShape ss = sd.shape();
    const ZCColumnShape ds = dd.shape();
    const std::span<const uint8_t> cell = cell_bytes(sd, src);
    if (sd.mask) {
        const size_t w = value_width(sd.type);
        const auto mask = static_cast<int64_t>(get_be(cell.data() + w, w));
        return store_int(ds, out, read_int(ss, cell), VALUE_INT64, mask);
    }
    if (sd.type == dd.type && sd.cell != 0 && dd.cell != 0) {
        // Both variable: the content moves as it is (a variant keeps its tag).
        return var.assign({}, cell) ? StoreOutcome::Stored : StoreOutcome::NoMemory;
    }
    if (sd.type == dd.type) {
        const std::span<const uint8_t> bytes = raw_value(sd, src);
        static const uint8_t none = 0;
        return store_bytes(ds, out, bytes.empty() ? &none : bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    TypedValue* v = read_value(ss, cell, true);
    if (!v) return StoreOutcome::NoMemory;
    const StoreOutcome done = store_value(ds, out, v);
    zc2_free_value(v);
    return done;
}

}  // namespace

void copy_row_by_name(const ZCColumns& sc, const ZCRow& src, const ZCColumns& dc, ZCRow& dst, allocator_t& mem) {
    for (uint32_t i = 0; i < sc.column_count(); ++i) {
        const ZCColumnDef& sd = *sc.def(static_cast<int>(i));
        const int di = dc.find_key(sd.name_key);
        if (di < 0) continue;
        const ZCColumnDef& dd = *dc.def(di);
        ZCRowCell var(dst, dst.cells[dd.cell], mem);
        const ZCCellOut out = cell_out(dd, dst, var);
        // An absent source value leaves the destination value absent.
        const StoreOutcome done = is_present(sc, src, static_cast<int>(i)) ? copy_value(sd, src, dd, out, var)
                                                                          : clear_value(dd.shape(), out);
        apply_outcome(dc, dst, di, done);
    }
}

}  // namespace zc
