/*
 * Encodes and decodes table rows. normalise_column fixes each column's width, layout_of gives the
 * fixed columns consecutive offsets in cell 0, and write_row and read_row walk the columns in
 * order using that layout. Fixed values are stored big-endian at their offsets, and a masked
 * integer is followed by a mask of the same width. Variable values follow as binaries, and variant
 * cells start with a type tag. A reader must use the writer's columns and layout, because nothing
 * in a row names its columns.
 */
#include "sim/zc_sim_table_rows.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "transport/zc_buffer.h"
#include "transport/zc_cursor.h"

namespace zcsim {
namespace {

bool is_integer(uint8_t type) { return type >= kValInt8 && type <= kValInt64; }

// A width of 0 marks a type with no fixed size. For those types, normalise_column keeps a declared
// length only for strings and binary data.
uint32_t natural_width(uint8_t type) {
    switch (type) {
        case kValBool: case kValInt8: return 1;
        case kValInt16: return 2;
        case kValInt32: case kValFloat: return 4;
        case kValInt64: case kValDouble: case kValDatetime: return 8;
        default: return 0;
    }
}

void put_be(uint8_t* p, uint64_t v, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

// Sign-extends from width bytes. For width 2 and bytes FF FE, v is 0xFFFE, shift is 48 and the
// result is -2. Callers pass widths of 1, 2, 4 or 8.
int64_t get_be(const uint8_t* p, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v = v << 8 | p[i];
    const unsigned shift = 64 - 8 * width;
    return static_cast<int64_t>(v << shift) >> shift;
}

int64_t as_integer(const TableValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) {
        // NaN fails this comparison, so NaN and any double beyond about ±9.2e18 map to INT64_MIN
        // instead of being converted out of range.
        if (!(std::fabs(*d) < 9.2e18)) return INT64_MIN;
        return static_cast<int64_t>(*d);
    }
    return 0;
}

double as_real(const TableValue& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    return 0;
}

// The stored form of a fixed-width value at `p` (width bytes, zeroed).
void put_fixed(uint8_t* p, const TableColumn& c, uint32_t width, const TableValue& v) {
    if (c.type == kValBool) {
        // Only the lowest bit of the value is stored, so 2 is written as 0 and 3 as 1.
        p[0] = static_cast<uint8_t>(as_integer(v) & 1);
    } else if (is_integer(c.type)) {
        const uint32_t w = natural_width(c.type);
        put_be(p, static_cast<uint64_t>(as_integer(v)), w);
        // A masked integer stores its value and then an all-ones mask of the same width. For
        // example, int16 5 is written as 00 05 FF FF in a 4-byte slot.
        if (c.mask) put_be(p + w, ~uint64_t{0}, w);
    } else if (c.type == kValFloat) {
        put_be(p, std::bit_cast<uint32_t>(static_cast<float>(as_real(v))), 4);
    } else if (c.type == kValDouble || c.type == kValDatetime) {
        put_be(p, std::bit_cast<uint64_t>(as_real(v)), 8);
    } else {
        // Fixed strings keep their terminating zero inside the width.
        const std::string s = value_text(v);
        // A fixed string's slot is one byte wider than its length, because layout_of adds that
        // byte. Room is therefore the declared length, and the zeroed last byte stays a
        // terminator. Longer text is cut.
        const size_t room = c.type == kValString ? width - 1 : width;
        std::memcpy(p, s.data(), std::min(s.size(), room));
    }
}

// A variable-width value's bytes; a variant carries the tag of what it holds.
std::string variable_bytes(const TableColumn& c, const TableValue& v) {
    if (c.type != kValVariant) return value_text(v);
    std::string out;
    if (auto* i = std::get_if<int64_t>(&v)) {
        // An integer becomes the tag kValInt64 followed by 8 big-endian bytes, and a double
        // becomes kValDouble followed by 8 bytes. A monostate leaves out empty.
        out.assign(9, '\0');
        out[0] = static_cast<char>(kValInt64);
        put_be(reinterpret_cast<uint8_t*>(out.data() + 1), static_cast<uint64_t>(*i), 8);
    } else if (auto* d = std::get_if<double>(&v)) {
        out.assign(9, '\0');
        out[0] = static_cast<char>(kValDouble);
        put_be(reinterpret_cast<uint8_t*>(out.data() + 1), std::bit_cast<uint64_t>(*d), 8);
    } else if (auto* s = std::get_if<std::string>(&v)) {
        out = static_cast<char>(kValString) + *s;
    }
    return out;
}

TableValue fixed_value(const uint8_t* p, const TableColumn& c, uint32_t width, int64_t& mask) {
    // The mask out-parameter is written only for masked integer columns. Otherwise it keeps the 0
    // that read_row puts there.
    if (c.type == kValBool) return int64_t{p[0] & 1};
    if (is_integer(c.type)) {
        const uint32_t w = natural_width(c.type);
        if (c.mask) mask = get_be(p + w, w);
        return get_be(p, w);
    }
    if (c.type == kValFloat) return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(get_be(p, 4))));
    if (c.type == kValDouble || c.type == kValDatetime) return std::bit_cast<double>(get_be(p, 8));
    size_t n = width;
    // A fixed string stops at its first zero byte or at the slot width. Binary data keeps all
    // width bytes, trailing zeros included.
    if (c.type == kValString) n = strnlen(reinterpret_cast<const char*>(p), width);
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A variant's tag and stored form; an unknown tag or a short form reads as
// its raw bytes.
TableValue variant_value(const std::string& b) {
    if (b.empty()) return std::monostate{};
    const auto tag = static_cast<uint8_t>(b[0]);
    const auto* p = reinterpret_cast<const uint8_t*>(b.data() + 1);
    const size_t n = b.size() - 1;
    if (tag == kValString || tag == kValBinary) return b.substr(1);
    if (tag == kValFloat && n == 4) return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(get_be(p, 4))));
    if ((tag == kValDouble || tag == kValDatetime) && n == 8) return std::bit_cast<double>(get_be(p, 8));
    // Integer and bool tags accept payloads of 1, 2, 4 or 8 bytes and sign-extend them. A 3-byte
    // payload is not a power of two, so it falls through and reads as raw bytes.
    if ((tag == kValBool || is_integer(tag)) && n >= 1 && n <= 8 && std::has_single_bit(n))
        return get_be(p, static_cast<uint32_t>(n));
    return b.substr(1);
}

bool present(const std::vector<TableValue>& values, size_t i) {
    return i < values.size() && !std::holds_alternative<std::monostate>(values[i]);
}

// Gives the size of a MessagePack bin header: 2 bytes below 256, 3 below 65536, otherwise 5. The
// row's announced length counts these headers.
size_t binary_head(size_t n) { return n < 256 ? 2 : n < 65536 ? 3 : 5; }

}  // namespace

bool normalise_column(TableColumn& c) {
    if (c.type > kValVariant) return false;
    if (!is_integer(c.type)) c.mask = false;
    if (const uint32_t w = natural_width(c.type)) {
        c.length = w;
    } else if ((c.type != kValString && c.type != kValBinary) || c.length == 0 || c.length > 255) {
        c.length = 0;
    }
    return true;
}

RowLayout layout_of(const std::vector<TableColumn>& columns) {
    RowLayout l;
    for (const TableColumn& c : columns) {
        RowLayout::Slot s;
        s.fixed = c.length != 0;
        if (s.fixed) {
            s.offset = l.fixed_bytes;
            // A masked int32 takes 8 bytes and a string of length 10 takes 11 with its terminator.
            // Variable columns take no room in cell 0.
            s.width = c.length * (c.mask ? 2 : 1) + (c.type == kValString ? 1 : 0);
            l.fixed_bytes += s.width;
        }
        l.slots.push_back(s);
    }
    // Each column gets one presence bit, rounded up to whole bytes, so 9 columns need 2 bytes.
    l.bitmap_bytes = static_cast<uint32_t>((columns.size() + 7) / 8);
    return l;
}

int write_row(ZCBuffer& out, const std::vector<TableColumn>& columns, const RowLayout& layout,
              const std::vector<TableValue>& values) {
    // The buffer is zero-filled, so absent fixed values and unused string bytes are sent as zeros.
    std::vector<uint8_t> cell0(layout.fixed_bytes + layout.bitmap_bytes, 0);
    std::vector<std::string> cells;
    size_t size = cell0.size();
    for (size_t i = 0; i < columns.size(); ++i) {
        const RowLayout::Slot& s = layout.slots[i];
        const bool has = present(values, i);
        // Column i sets bit i%8 of bitmap byte i/8, so column 9 is bit 1 of the second byte.
        if (has) cell0[layout.fixed_bytes + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        if (s.fixed) {
            if (has) put_fixed(cell0.data() + s.offset, columns[i], s.width, values[i]);
            continue;
        }
        // An absent variable value is still sent as an empty binary, so read_row can step over
        // every variable column in order.
        cells.push_back(has ? variable_bytes(columns[i], values[i]) : std::string());
        size += binary_head(cells.back().size()) + cells.back().size();
    }
    // size counts cell 0 plus each binary with its header, and must match the extension length
    // that read_row checks.
    if (size > UINT32_MAX) return -1;
    int r = out.pack_ext(static_cast<uint32_t>(size), kRowExtType);
    if (r == 0) r = out.write_bytes(cell0.data(), cell0.size());
    for (size_t i = 0; r == 0 && i < cells.size(); ++i) r = out.pack_binary(cells[i].data(), cells[i].size());
    return r;
}

bool read_row(ZCCursor& in, const std::vector<TableColumn>& columns, const RowLayout& layout, TableRow& row,
              size_t& size, std::string& error) {
    int8_t type = 0;
    const uint32_t length = in.mp_ext_head(type);
    if (!in.ok() || type != kRowExtType) {
        error = "a row is not an extension of type 32";
        return false;
    }
    std::vector<uint8_t> cell0(layout.fixed_bytes + layout.bitmap_bytes);
    // Cell 0 is read whole before any column, because the presence bits sit after all the fixed
    // values.
    in.bytes(cell0.data(), cell0.size());
    if (!in.ok()) {
        error = "a row ends inside its fixed part";
        return false;
    }
    size = cell0.size();
    row.values.assign(columns.size(), std::monostate{});
    row.masks.assign(columns.size(), 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        const RowLayout::Slot& s = layout.slots[i];
        const bool has = cell0[layout.fixed_bytes + i / 8] >> (i % 8) & 1;
        if (s.fixed) {
            if (has) row.values[i] = fixed_value(cell0.data() + s.offset, columns[i], s.width, row.masks[i]);
            continue;
        }
        // A variable column's binary is read even when its presence bit is clear, because the
        // writer always sends one for it.
        const uint32_t n = in.count(in.mp_bin_head(), UINT32_MAX, 1);
        std::string bytes(in.ok() ? n : 0, '\0');
        if (n > 0) in.bytes(bytes.data(), n);
        if (!in.ok()) {
            error = "column \"" + columns[i].name + "\": not a binary value inside the message";
            return false;
        }
        size += binary_head(n) + n;
        // An absent column is skipped only after its bytes have been consumed and counted.
        if (!has) continue;
        row.values[i] = columns[i].type == kValVariant ? variant_value(bytes) : TableValue(std::move(bytes));
    }
    // This catches a row whose announced length disagrees with what its columns consumed. For
    // example, an announced 20 with 18 bytes read fails.
    if (size != length) {
        error = "a row announces " + std::to_string(length) + " bytes and holds " + std::to_string(size);
        return false;
    }
    return true;
}

}  // namespace zcsim
