/*
 * Writes MessagePack requests for the table service and reads back its responses. Writer appends
 * to its buffer b, and each call returns the writer so requests are built as one chain.
 * Reader::next decodes one item, recursing into arrays and maps, and sets a sticky bad flag on
 * short input or a byte it does not handle. parse_response reads the header map, turns "Columns"
 * into column layouts, then reads arrays of type-32 extension rows until nil. decode_row splits
 * each row into its fixed part, presence bitmap and variable binaries.
 */
#include "table_wire.h"

#include <bit>
#include <cstring>

namespace tw {
namespace {

// Reads n bytes big-endian as unsigned. The caller must have checked that at + n is in range.
uint64_t be(const Bytes& b, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | b[at + i];
    return v;
}

// Sign-extends n bytes, with n from 1 to 8, by shifting them to the top and arithmetically back.
// For example, 0xff with n = 1 gives shift 56 and -1.
int64_t sbe(const std::string& s, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    const unsigned shift = static_cast<unsigned>(64 - 8 * n);
    return static_cast<int64_t>(v << shift) >> shift;
}

}  // namespace

Writer& Writer::raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
}

Writer& Writer::byte(uint8_t v) {
    b.push_back(v);
    return *this;
}

// Uses fixmap below 16 entries, otherwise 0xde with a 16-bit count, so n must fit in 16 bits.
Writer& Writer::map(uint32_t n) {
    if (n < 16) return byte(static_cast<uint8_t>(0x80 | n));
    byte(0xde);
    rawc::put16(b, static_cast<uint16_t>(n));
    return *this;
}

// Uses fixarray below 16 entries, otherwise 0xdc with a 16-bit count.
Writer& Writer::array(uint32_t n) {
    if (n < 16) return byte(static_cast<uint8_t>(0x90 | n));
    byte(0xdc);
    rawc::put16(b, static_cast<uint16_t>(n));
    return *this;
}

// Uses fixstr below 32 bytes, otherwise 0xd9 with a one-byte length, so strings must be shorter
// than 256 bytes.
Writer& Writer::str(const std::string& s) {
    if (s.size() < 32) byte(static_cast<uint8_t>(0xa0 | s.size()));
    else byte(0xd9).byte(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
}

// Picks the shortest form: positive fixint up to 127, negative fixint down to -32, then int8,
// int16 and int32. For example, -10 gives 0xf6 and 200 gives d1 00 c8. Values must fit in 32 bits.
Writer& Writer::integer(int64_t v) {
    if (v >= 0 && v < 128) return byte(static_cast<uint8_t>(v));
    if (v < 0 && v >= -32) return byte(static_cast<uint8_t>(v));
    if (v >= INT8_MIN && v <= INT8_MAX) return byte(0xd0).byte(static_cast<uint8_t>(v));
    if (v >= INT16_MIN && v <= INT16_MAX) {
        byte(0xd1);
        rawc::put16(b, static_cast<uint16_t>(v));
        return *this;
    }
    byte(0xd2);
    rawc::put32(b, static_cast<uint32_t>(v));
    return *this;
}

// Always five bytes, even for small ids, so int_keys can size the body as 5 + 5n before writing
// it.
Writer& Writer::i32_key(int32_t v) {
    byte(0xd2);
    rawc::put32(b, static_cast<uint32_t>(v));
    return *this;
}

Writer& Writer::column(const std::string& name, int type, int length, int offset) {
    return map(4).str("Name").str(name).str("Type").integer(type).str("Length").integer(length).str("Offset").integer(offset);
}

// An ext32 whose body is type 20, a five-byte array32 header and one five-byte key each. Two ids
// give a length of 15.
Writer& Writer::int_keys(const std::vector<int32_t>& ids) {
    str("Indexes").byte(0xc9);
    rawc::put32(b, static_cast<uint32_t>(5 + 5 * ids.size()));
    byte(20).byte(0xdd);
    rawc::put32(b, static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) i32_key(id);
    return *this;
}

// Adds each key's text and its one- or two-byte str() header to the 5-byte array header, so it
// matches str() for keys under 256 bytes. For example, "PLANT.N.A3" and "PLANT.M.B1" give 5 + 11 +
// 11 = 27.
Writer& Writer::text_keys(const std::vector<std::string>& keys) {
    size_t size = 5;
    for (const auto& k : keys) size += k.size() + (k.size() < 32 ? 1 : 2);
    str("Indexes").byte(0xc9);
    rawc::put32(b, static_cast<uint32_t>(size));
    byte(25).byte(0xdd);
    rawc::put32(b, static_cast<uint32_t>(keys.size()));
    for (const auto& k : keys) str(k);
    return *this;
}

Writer& Writer::filter(const std::string& name, int op, const std::string& value, int relation) {
    return map(4).str("L").str(name).str("O").integer(op).str("R").str(value).str("Or").integer(relation);
}

// need sets bad when bytes run short, and bad never clears. After that, take returns an empty
// string and count returns 0, so callers check bad rather than the values.
Item Reader::next() {
    Item it;
    auto need = [&](size_t n) {
        if (at + n > b.size()) bad = true;
        return !bad;
    };
    auto take = [&](size_t n) {
        if (!need(n)) return std::string();
        std::string s(reinterpret_cast<const char*>(b.data() + at), n);
        at += n;
        return s;
    };
    auto count = [&](size_t width) {
        if (!need(width)) return uint64_t{0};
        uint64_t v = be(b, at, width);
        at += width;
        return v;
    };
    if (!need(1)) return it;
    const uint8_t c = b[at++];
    // Positive fixint (0x00-0x7f) and negative fixint (0xe0-0xff). The signed cast serves the
    // negatives, and the next line restores the positives.
    if (c <= 0x7f || c >= 0xe0) {
        it.kind = Item::Int;
        it.i = static_cast<int8_t>(c);
        if (c <= 0x7f) it.i = c;
    } else if ((c & 0xe0) == 0xa0 || c == 0xd9 || c == 0xda) {
        it.kind = Item::Str;
        it.s = take((c & 0xe0) == 0xa0 ? c & 0x1f : count(c == 0xd9 ? 1 : 2));
    } else if ((c & 0xf0) == 0x90 || c == 0xdc || c == 0xdd || (c & 0xf0) == 0x80 || c == 0xde || c == 0xdf) {
        const bool is_map = (c & 0xf0) == 0x80 || c == 0xde || c == 0xdf;
        it.kind = is_map ? Item::Map : Item::Array;
        // (c & 0xe0) == 0x80 covers both fixmap and fixarray, whose counts are the low four bits.
        // 0xdc and 0xde have 16-bit counts; 0xdd and 0xdf have 32-bit counts.
        uint64_t n = (c & 0xe0) == 0x80 ? c & 0x0f : count((c == 0xdc || c == 0xde) ? 2 : 4);
        // Map entries are kept flat as key, value, key, value.
        if (is_map) n *= 2;
        // Stops as soon as bad is set, so a huge count from broken input ends when the bytes run
        // out.
        for (uint64_t i = 0; i < n && !bad; ++i) it.items.push_back(next());
    } else if (c == 0xc0) {
        it.kind = Item::Nil;
    } else if (c == 0xc2 || c == 0xc3) {
        it.kind = Item::Bool;
        it.i = c & 1;
    } else if (c >= 0xcc && c <= 0xd3) {
        it.kind = Item::Int;
        // The low two bits give the width: 0xcc and 0xd0 give 1, 0xcd and 0xd1 give 2, 0xce and
        // 0xd2 give 4, 0xcf and 0xd3 give 8.
        const size_t w = size_t{1} << (c & 3);
        const uint64_t v = count(w);
        // Signed forms (0xd0 and up) re-read the bytes just consumed through sbe to sign-extend
        // them.
        it.i = c >= 0xd0 ? sbe(std::string(reinterpret_cast<const char*>(b.data() + at - w), w), 0, w)
                         : static_cast<int64_t>(v);
    } else if (c == 0xcb) {
        it.kind = Item::Real;
        // Only float64 is handled; float32 (0xca) falls through to bad.
        it.d = std::bit_cast<double>(count(8));
    } else if (c >= 0xc4 && c <= 0xc6) {
        it.kind = Item::Bin;
        it.s = take(count(size_t{1} << (c - 0xc4)));
    } else if (c >= 0xc7 && c <= 0xc9) {
        it.kind = Item::Ext;
        // ext8, ext16 and ext32 carry a length, then the type byte, then the data. The fixext
        // forms are treated as bad.
        const uint64_t n = count(size_t{1} << (c - 0xc7));
        it.ext_type = static_cast<int8_t>(count(1));
        it.s = take(n);
    } else {
        bad = true;
    }
    return it;
}

int64_t Response::errno_() const {
    auto it = options.find("Errno");
    // INT64_MIN when "Errno" is absent, so a missing code never equals a real one.
    return it == options.end() ? INT64_MIN : it->second.i;
}

std::string Response::error() const {
    auto it = options.find("Error");
    return it == options.end() ? std::string() : it->second.s;
}

// Returns -1 for a column the response does not have.
int Response::column(const std::string& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Types 1 to 8 are signed integers of 1, 2, 4 or 8 bytes, a float (6) and doubles (7 and 8). Other
// fixed types are read as text from the offset up to the first zero byte.
Cell fixed_cell(const std::string& p, const Response::Column& c) {
    switch (c.type) {
        case 1: case 2: return sbe(p, c.offset, 1);
        case 3: return sbe(p, c.offset, 2);
        case 4: return sbe(p, c.offset, 4);
        case 5: return sbe(p, c.offset, 8);
        case 6: return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(sbe(p, c.offset, 4))));
        case 7: case 8: return std::bit_cast<double>(sbe(p, c.offset, 8));
        default: return std::string(p.c_str() + c.offset);
    }
}

// Gives 0 for a variable column: type 0 or a length of 0. Types 1 to 8 have fixed widths, and
// other types use their length, with one byte more for type 9.
size_t fixed_width(const Response::Column& c) {
    static const size_t widths[] = {0, 1, 1, 2, 4, 8, 4, 8, 8};
    if (c.type <= 8) return widths[c.type];
    return c.length == 0 ? 0 : c.length + (c.type == 9 ? 1 : 0);
}

// A row's payload: cell 0 (fixed part and bitmap), then each variable
// value as a binary.
bool decode_row(const std::string& payload, const std::vector<Response::Column>& cols, std::vector<Cell>& row) {
    // For the Realtime row, the widths are 4 + 8 + 2 + 8 = 22 (GN has length 0 and is variable).
    // The bitmap is 1 byte, so the variable binaries start at 23.
    size_t fixed = 0;
    for (const auto& c : cols) fixed += fixed_width(c);
    const size_t bitmap = (cols.size() + 7) / 8;
    if (payload.size() < fixed + bitmap) return false;
    Bytes rest(payload.begin() + static_cast<long>(fixed + bitmap), payload.end());
    Reader r{rest};
    for (size_t i = 0; i < cols.size(); ++i) {
        // Bit i % 8 of bitmap byte i / 8, lowest bit first, so 0x1f marks columns 0 to 4.
        const bool has = static_cast<uint8_t>(payload[fixed + i / 8]) >> (i % 8) & 1;
        if (fixed_width(cols[i]) != 0) {
            row.push_back(has ? fixed_cell(payload, cols[i]) : Cell{});
            continue;
        }
        // A variable column's binary is read even when its bit is clear, so it must be present in
        // either case.
        Item v = r.next();
        if (r.bad || v.kind != Item::Bin) return false;
        row.push_back(has ? Cell{v.s} : Cell{});
    }
    // The row must hold no bytes after its last binary.
    return r.done();
}

}  // namespace

Response parse_response(const Bytes& message) {
    Response out;
    Reader r{message};
    Item head = r.next();
    if (r.bad || head.kind != Item::Map) {
        out.bad = true;
        return out;
    }
    // Walks the header's flattened key-value pairs; a trailing odd key is ignored.
    for (size_t i = 0; i + 1 < head.items.size(); i += 2) {
        const std::string& key = head.items[i].s;
        const Item& v = head.items[i + 1];
        // Options other than "Columns" are kept as raw items, so errno_() and error() read their
        // numbers and text.
        if (key != "Columns") {
            out.options[key] = v;
            continue;
        }
        out.has_columns = true;
        for (const Item& col : v.items) {
            Response::Column c;
            for (size_t j = 0; j + 1 < col.items.size(); j += 2) {
                const std::string& k = col.items[j].s;
                if (k == "Name") c.name = col.items[j + 1].s;
                if (k == "Type") c.type = static_cast<int>(col.items[j + 1].i);
                if (k == "Length") c.length = static_cast<int>(col.items[j + 1].i);
                if (k == "Offset") c.offset = static_cast<int>(col.items[j + 1].i);
            }
            out.columns.push_back(c);
        }
    }
    // An error header alone: it is ended only if nothing follows it.
    if (!out.has_columns) {
        out.ended = r.done();
        return out;
    }
    for (;;) {
        Item batch = r.next();
        if (r.bad) break;
        // nil is the end marker, and nothing may follow it.
        if (batch.kind == Item::Nil) {
            out.ended = r.done();
            break;
        }
        // Any other item stops reading with ended still false, which marks the response bad below.
        if (batch.kind != Item::Array) break;
        out.batches.push_back(batch.items.size());
        for (const Item& row : batch.items) {
            std::vector<Cell> cells;
            // Every row must be a type-32 extension that decodes against the columns.
            if (row.kind != Item::Ext || row.ext_type != 32 || !decode_row(row.s, out.columns, cells)) {
                out.bad = true;
                return out;
            }
            out.rows.push_back(std::move(cells));
        }
    }
    out.bad = out.bad || r.bad || !out.ended;
    return out;
}

}  // namespace tw
