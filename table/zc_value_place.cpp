// Putting bytes into a cell: the shared steps of every store.
#include <algorithm>
#include <cstring>

#include "table/zc_value_store.h"

namespace zc {

// A variable column needs a variable cell to write to; a fixed column needs the span to cover the
// full fixed width.
bool store_detail::fits(const ZCColumnShape& col, const ZCCellOut& out) {
    if (is_variable(col)) return out.var != nullptr;
    return out.fixed.size() >= fixed_cell_width(col);
}

void store_detail::place_fixed_bytes(const ZCColumnShape& col, std::span<uint8_t> fixed,
                                     std::span<const uint8_t> bytes) {
    // At most col.length bytes are copied. The rest of the fixed width (padding, mask, terminator)
    // is zeroed. Storing "abc" into a length-8 column copies 3 bytes and zeroes from byte 3 up to
    // the cell width.
    const size_t n = std::min<size_t>(col.length, bytes.size());
    // memmove: the source may be this very cell (a value read and stored back).
    if (n) std::memmove(fixed.data(), bytes.data(), n);
    std::fill(fixed.begin() + static_cast<std::ptrdiff_t>(n),
              fixed.begin() + static_cast<std::ptrdiff_t>(fixed_cell_width(col)), uint8_t{0});
}

StoreOutcome store_detail::assign(ZCVarCell& var, std::span<const uint8_t> head, std::span<const uint8_t> body) {
    return var.assign(head, body) ? StoreOutcome::Stored : StoreOutcome::NoMemory;
}

// A variable column takes the text as a body with no head bytes; a fixed one is truncated or
// zero-padded.
StoreOutcome store_detail::place_text(const ZCColumnShape& col, ZCCellOut out, std::span<const uint8_t> text) {
    if (is_variable(col)) return assign(*out.var, {}, text);
    place_fixed_bytes(col, out.fixed, text);
    return StoreOutcome::Stored;
}

// Returns Cleared and not Stored. A cell that does not fit is left Unchanged, a variable cell
// becomes empty, and a fixed one is zeroed across its whole width.
StoreOutcome clear_value(const ZCColumnShape& col, ZCCellOut out) {
    if (!store_detail::fits(col, out)) return StoreOutcome::Unchanged;
    if (is_variable(col)) {
        if (!out.var->assign({}, {})) return StoreOutcome::NoMemory;
    } else {
        std::fill_n(out.fixed.begin(), fixed_cell_width(col), uint8_t{0});
    }
    return StoreOutcome::Cleared;
}

}  // namespace zc
