// The stores on a cell kept in a std::vector (tests, staging, simple callers).
#include "table/zc_value_store.h"

namespace zc {

bool ZCVectorCell::assign(std::span<const uint8_t> head, std::span<const uint8_t> body) {
    // Built aside and swapped in: `body` may point into the current content.
    std::vector<uint8_t> next;
    next.reserve(head.size() + body.size());
    next.insert(next.end(), head.begin(), head.end());
    next.insert(next.end(), body.begin(), body.end());
    bytes_.swap(next);
    return true;
}

namespace {

// Runs a store on the vector seen as the column's cell.
template <class Store>
StoreOutcome on_vector(const ZCColumnShape& col, std::vector<uint8_t>& cell, Store store) {
    if (is_variable(col)) {
        ZCVectorCell var(cell);
        return store(ZCCellOut{{}, &var});
    }
    if (cell.size() < fixed_cell_width(col)) cell.resize(fixed_cell_width(col));
    return store(ZCCellOut{cell, nullptr});
}

}  // namespace

StoreOutcome store_int(const ZCColumnShape& col, std::vector<uint8_t>& cell, int64_t v, int kind, int64_t mask) {
    return on_vector(col, cell, [&](ZCCellOut out) { return store_int(col, out, v, kind, mask); });
}

StoreOutcome store_floating(const ZCColumnShape& col, std::vector<uint8_t>& cell, double x, int kind) {
    return on_vector(col, cell, [&](ZCCellOut out) { return store_floating(col, out, x, kind); });
}

StoreOutcome store_text(const ZCColumnShape& col, std::vector<uint8_t>& cell, const char* s, int64_t n) {
    return on_vector(col, cell, [&](ZCCellOut out) { return store_text(col, out, s, n); });
}

StoreOutcome store_bytes(const ZCColumnShape& col, std::vector<uint8_t>& cell, const void* data, int64_t n) {
    return on_vector(col, cell, [&](ZCCellOut out) { return store_bytes(col, out, data, n); });
}

StoreOutcome store_value(const ZCColumnShape& col, std::vector<uint8_t>& cell, const TypedValue* v) {
    return on_vector(col, cell, [&](ZCCellOut out) { return store_value(col, out, v); });
}

}  // namespace zc
