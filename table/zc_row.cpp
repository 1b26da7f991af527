// Making rows, their cells and presence bits.
#include "table/zc_row.h"

#include <cstring>
#include <limits>

namespace zc {

bool make_row(const ZCColumns& cols, allocator_t& mem, ZCRow& row) {
    // The row starts empty, so a column set with no cells gives a valid row with no block.
    row = ZCRow{};
    const auto& templates = cols.templates();
    if (templates.empty()) return true;
    // The cells and cell 0's bytes (fixed part and bitmap) in one piece.
    const size_t cells_size = templates.size() * sizeof(ZCCell);
    const uint32_t fixed = cols.fixed_size() + cols.bitmap_size();
    auto* block = static_cast<uint8_t*>(mem.alloc(cells_size + fixed));
    if (!block) return false;
    auto* cells = reinterpret_cast<ZCCell*>(block);
    std::memcpy(static_cast<void*>(cells), templates.data(), cells_size);
    cells[0].data = block + cells_size;
    // Zeroing the fixed part and the bitmap makes every column start absent. Variable cells keep
    // the template's null data.
    std::memset(cells[0].data, 0, fixed);
    row.cells = cells;
    row.cell_count = static_cast<uint32_t>(templates.size());
    // Each variable cell counts as its 2-byte empty binary header. Fixed 12 plus bitmap 1 with two
    // variable cells gives 17.
    row.encoded_size = fixed + 2 * (row.cell_count - 1);
    return true;
}

void free_row(allocator_t& mem, ZCRow& row) {
    // With an arena, nothing is released one piece at a time; the row is only reset.
    if (!mem.is_arena()) {
        // Cell 0's bytes live in the cells' own block.
        for (uint32_t i = 1; i < row.cell_count; ++i) mem.release(row.cells[i].data);
        mem.release(row.cells);
    }
    row = ZCRow{};
}

bool row_fits(const ZCColumns& cols, const ZCRow& row) {
    if (row.cell_count != cols.cell_count()) return false;
    // The comparison checks the cell count and cell 0's fixed and bitmap sizes, which is the shape
    // make_row produced.
    return row.cell_count == 0 || (row.cells[0].length == cols.fixed_size() && row.cells[0].header == cols.bitmap_size());
}

bool is_present(const ZCColumns& cols, const ZCRow& row, int index) {
    // The bitmap follows the fixed part. The index is not range-checked here.
    const uint8_t* bitmap = row.cells[0].data + cols.fixed_size();
    return (bitmap[index / 8] >> (index % 8)) & 1;
}

void set_present(const ZCColumns& cols, ZCRow& row, int index, bool present) {
    uint8_t* bitmap = row.cells[0].data + cols.fixed_size();
    const auto bit = static_cast<uint8_t>(1u << (index % 8));
    if (present) bitmap[index / 8] |= bit;
    else bitmap[index / 8] &= static_cast<uint8_t>(~bit);
}

bool ZCRowCell::assign(std::span<const uint8_t> head, std::span<const uint8_t> body) {
    const size_t n = head.size() + body.size();
    // The limit keeps the length inside uint32_t.
    if (n >= std::numeric_limits<uint32_t>::max()) return false;
    uint8_t* old = cell_.data;
    const uint32_t old_len = cell_.length;
    // The new bytes may come from the cell itself (a value read and stored
    // back): then they are copied into fresh memory before anything moves.
    const bool overlaps = old && body.data() >= old && body.data() <= old + old_len;
    uint8_t* dst = old;
    // New memory is taken when the length changes, when the value is empty or when the bytes
    // overlap the cell. Same-length bytes from elsewhere are written in place.
    if (n != old_len || n == 0 || overlaps) {
        const bool empty_text = n == 0 && cell_.kind == VALUE_STRING;
        // An empty string still gets one byte for its terminator, while other empty values get
        // null data.
        dst = (n > 0 || empty_text) ? static_cast<uint8_t*>(mem_.alloc(n + 1)) : nullptr;
        if ((n > 0 || empty_text) && !dst) return false;
    }
    if (dst) {
        if (!head.empty()) std::memmove(dst, head.data(), head.size());
        if (!body.empty()) std::memmove(dst + head.size(), body.data(), body.size());
        dst[n] = 0;
    }
    // The old bytes are released only after the copy, because the new bytes may have been read
    // from them.
    if (old && dst != old) mem_.release(old);
    row_.encoded_size -= cell_.header + old_len;
    cell_.data = dst;
    cell_.length = static_cast<uint32_t>(n);
    // The row's size swaps the old header plus length for the new ones: a 300-byte value adds 3 +
    // 300.
    cell_.header = binary_header_size(cell_.length);
    row_.encoded_size += cell_.header + cell_.length;
    return true;
}

bool ZCRowCell::resize(size_t n, uint8_t*& data) {
    const uint64_t others = uint64_t{row_.encoded_size} - cell_.header - cell_.length;
    // The 5 is the largest binary header, so the row size stays inside uint32_t whatever size n
    // gets.
    if (others + 5 + n > std::numeric_limits<uint32_t>::max()) return false;
    data = cell_.data;
    if (n != cell_.length || !data) {
        const bool need = n > 0 || cell_.kind == VALUE_STRING;
        data = need ? static_cast<uint8_t*>(mem_.alloc(n + 1)) : nullptr;
        if (need && !data) return false;
        // The old bytes are not copied over. After a size change the caller must fill all n bytes,
        // which are terminated but otherwise unset.
        if (cell_.data) mem_.release(cell_.data);
    }
    if (data) data[n] = 0;
    row_.encoded_size = static_cast<uint32_t>(others);
    cell_.data = data;
    cell_.length = static_cast<uint32_t>(n);
    cell_.header = binary_header_size(cell_.length);
    row_.encoded_size += cell_.header + cell_.length;
    return true;
}

std::span<const uint8_t> cell_bytes(const ZCColumnDef& def, const ZCRow& row) {
    const ZCCell& c = row.cells[def.cell];
    // A variable cell with null data gives an empty span.
    if (def.cell != 0) return {c.data, c.data ? c.length : 0};
    // A fixed column is a slice of cell 0 at its offset, as wide as its shape.
    return {c.data + def.offset, fixed_cell_width(def.shape())};
}

ZCCellOut cell_out(const ZCColumnDef& def, ZCRow& row, ZCRowCell& var) {
    // Fixed columns are written straight into cell 0, while variable columns go through the given
    // ZCRowCell.
    if (def.cell != 0) return ZCCellOut{{}, &var};
    return ZCCellOut{{row.cells[0].data + def.offset, fixed_cell_width(def.shape())}, nullptr};
}

void apply_outcome(const ZCColumns& cols, ZCRow& row, int index, StoreOutcome outcome) {
    // Any other outcome leaves the presence bit as it was.
    if (outcome == StoreOutcome::Stored) set_present(cols, row, index, true);
    else if (outcome == StoreOutcome::Cleared) set_present(cols, row, index, false);
}

}  // namespace zc
