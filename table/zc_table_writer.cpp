// The canonical layout of a message: one writer, the shortest MessagePack
// forms except in the key extension, which always uses the 32-bit ones.
#include "table/zc_table_writer.h"

#include <limits>

namespace zc {
namespace {

// Writes one column as a map of 4 to 6 pairs: "Mask" and "Expr" follow only when set, and "Mask"
// is always written as 1 whatever the mask's value. "Offset" is the column's own offset when its
// cell is 0; any other column gets var_offset, the same value for all of them.
int write_column(ZCBuffer& out, const ZCColumnDef& d, uint32_t var_offset) {
    // The count must match the optional pairs written below; a column with both a mask and an
    // expression gives 4 + 1 + 1 = 6.
    const uint32_t pairs = 4 + (d.mask ? 1 : 0) + (d.has_expression ? 1 : 0);
    int r = out.pack_map(pairs);
    if (r == 0) r = out.pack_string("Name");
    if (r == 0) r = out.pack_string(d.name);
    if (r == 0) r = out.pack_string("Type");
    if (r == 0) r = out.pack_int32(d.type);
    if (r == 0) r = out.pack_string("Length");
    if (r == 0) r = out.pack_uint64(d.length);
    if (r == 0) r = out.pack_string("Offset");
    if (r == 0) r = out.pack_uint64(d.cell == 0 ? d.offset : var_offset);
    if (r == 0 && d.mask) r = out.pack_string("Mask");
    if (r == 0 && d.mask) r = out.pack_int32(1);
    if (r == 0 && d.has_expression) r = out.pack_string("Expr");
    if (r == 0 && d.has_expression) r = out.pack_string(d.expression);
    return r;
}

// Writes the low `width` bytes of v, most significant first; v = 0x0102 with width 4 gives 00 00
// 01 02.
void put_be(uint8_t* p, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

}  // namespace

int write_columns(ZCBuffer& out, const ZCColumns& cols) {
    int r = out.pack_array(cols.column_count());
    // Computed once, so every column that does not use its own offset points at the same place,
    // past the fixed part and the bitmap.
    const uint32_t var_offset = cols.fixed_size() + cols.bitmap_size();
    for (const ZCColumnDef& d : cols.defs())
        if (r == 0) r = write_column(out, d, var_offset);
    return r;
}

// Builds the extension header by hand: 0xc9 (ext 32), a 4-byte length, the type, then 0xdd (array
// 32) with a 4-byte count. The length covers that 5-byte array header plus the items. With three
// int32 keys it is 5 + 3 * 5 = 20. Integer keys win when both lists are filled.
int write_keys(ZCBuffer& out, const service_t& m) {
    const bool ints = !m.int_keys.empty();
    const size_t n = ints ? m.int_keys.size() : m.text_keys.size();
    const int8_t type = !ints ? kKeysExtText : (m.key_kind == kKeysInt32 ? kKeysExtInt32 : kKeysExtInt64);
    const uint64_t per_key = type == kKeysExtInt32 ? 5 : 9;
    const uint64_t length = 5 + (ints ? per_key * n : uint64_t{m.text_key_size});
    // An ext 32 length cannot go past 32 bits, so the message fails with -1 before any byte is
    // written.
    if (length > std::numeric_limits<uint32_t>::max()) return -1;
    uint8_t head[11] = {0xc9};
    put_be(head + 1, length, 4);
    head[5] = static_cast<uint8_t>(type);
    head[6] = 0xdd;
    put_be(head + 7, n, 4);
    int r = out.write_bytes(head, sizeof head);
    for (size_t i = 0; r == 0 && i < n; ++i) {
        if (!ints) {
            r = out.pack_string(m.text_keys[i]);
            continue;
        }
        // Each integer key is 0xd2 plus 4 bytes or 0xd3 plus 8 bytes, always the long form. The
        // int32 form keeps only the value's low 4 bytes.
        uint8_t item[9] = {type == kKeysExtInt32 ? uint8_t{0xd2} : uint8_t{0xd3}};
        put_be(item + 1, static_cast<uint64_t>(m.int_keys[i]), static_cast<int>(per_key - 1));
        r = out.write_bytes(item, per_key);
    }
    return r;
}

int write_filters(ZCBuffer& out, const service_t& m) {
    int r = out.pack_array(static_cast<uint32_t>(m.filters.size()));
    for (const filter_t& f : m.filters) {
        if (r == 0) r = out.pack_map(4);
        if (r == 0) r = out.pack_string("L");
        if (r == 0) r = out.pack_string(f.name);
        if (r == 0) r = out.pack_string("O");
        if (r == 0) r = out.pack_int8(f.op);
        if (r == 0) r = out.pack_string("R");
        if (r == 0) r = out.pack_string(f.value);
        if (r == 0) r = out.pack_string("Or");
        if (r == 0) r = out.pack_int8(f.relation);
    }
    return r;
}

// The pair count is the options plus one each for "Columns", "Indexes" and "Filters" when present.
// The entries follow in that order, so the count and the entries written must agree.
int write_header(ZCBuffer& out, const service_t& m) {
    const bool keys = !m.int_keys.empty() || !m.text_keys.empty();
    const bool filters = !m.filters.empty();
    const size_t pairs = m.options.size() + (keys ? 1 : 0) + (m.table ? 1 : 0) + (filters ? 1 : 0);
    if (pairs > std::numeric_limits<uint32_t>::max()) return -1;
    int r = out.pack_map(static_cast<uint32_t>(pairs));
    for (const auto& [key, value] : m.options) {
        if (r == 0) r = out.pack_string(key);
        if (r == 0) r = out.pack_value(value);
    }
    if (r == 0 && m.table) r = out.pack_string("Columns");
    if (r == 0 && m.table) r = write_columns(out, m.table->cols());
    if (r == 0 && keys) r = out.pack_string("Indexes");
    if (r == 0 && keys) r = write_keys(out, m);
    if (r == 0 && filters) r = out.pack_string("Filters");
    if (r == 0 && filters) r = write_filters(out, m);
    return r;
}

// The first cell goes out raw, header bytes included, right after the ext header; the other cells
// are each packed as binary. A row with no cells is only its ext header.
int write_row(ZCBuffer& out, const ZCRow& row) {
    int r = out.pack_ext(row.encoded_size, kRowExt);
    if (row.cell_count == 0) return r;
    if (r == 0) r = out.write_bytes(row.cells[0].data, row.cells[0].length + row.cells[0].header);
    for (uint32_t i = 1; r == 0 && i < row.cell_count; ++i) r = out.pack_binary(row.cells[i].data, row.cells[i].length);
    return r;
}

int write_rows(ZCBuffer& out, const ZCTablet& table) {
    // pack_array takes a 32-bit count, so a larger table fails with -1 before anything is written.
    if (table.row_count() > std::numeric_limits<uint32_t>::max()) return -1;
    int r = out.pack_array(static_cast<uint32_t>(table.row_count()));
    for (uint64_t i = 0; r == 0 && i < table.row_count(); ++i) r = write_row(out, *table.row(i));
    return r;
}

}  // namespace zc
