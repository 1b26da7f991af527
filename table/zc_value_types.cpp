// Column shapes and the resolution of variant cells.
#include "table/zc_value_types.h"

#include <algorithm>

namespace zc {

ZCColumnShape make_column_shape(int type, int length, bool mask) {
    ZCColumnShape col;
    col.type = static_cast<uint8_t>(type);
    if (value_width(type) != 0) {
        col.length = static_cast<uint32_t>(value_width(type));
        col.mask = mask && is_integer_type(type);
    } else if (is_bytes_type(type) && length >= 1 && length <= 255) {
        col.length = static_cast<uint32_t>(length);
    }
    return col;
}

bool is_variable(const ZCColumnShape& col) {
    if (value_width(col.type) != 0) return false;
    return !is_bytes_type(col.type) || col.length == 0;
}

size_t fixed_cell_width(const ZCColumnShape& col) {
    if (size_t w = value_width(col.type); w != 0) return (col.mask && is_integer_type(col.type)) ? 2 * w : w;
    if (is_variable(col)) return 0;
    return col.type == VALUE_STRING ? col.length + 1 : col.length;
}

ZCTypedBytes resolve_cell(const ZCColumnShape& col, std::span<const uint8_t> cell) {
    if (col.type == VALUE_VARIANT) {
        if (cell.empty()) return {};
        return {cell[0], cell.subspan(1)};
    }
    if (is_variable(col)) return {col.type, cell};
    // A fixed value: the value's own bytes, without mask or terminator. The
    // table always hands over the full width; a short span is cut, not overrun.
    const size_t own = value_width(col.type) != 0 ? value_width(col.type) : col.length;
    return {col.type, cell.first(std::min(own, cell.size()))};
}

}  // namespace zc
