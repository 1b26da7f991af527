// Reading a table request through the transport's message cursor: a read
// that needs more than the request's message holds fails at its end instead
// of waiting for bytes the client will not send before our answer.
//
// The server is strict where the client's writer has one canonical form:
// keys are matched whole ("Columns", not a prefix), a column's "Length" and
// "Offset" must be those its type and position give, the key extension is
// written in its 32-bit forms and its length counts its bytes, and every row
// must be as long as it announces. Unknown options are kept; unknown column
// or filter entries and arrays or maps as option values are skipped (the
// pairs of a map under a key beginning "Exte" become options of their own).
#include <cstdlib>

#include "sim/zc_sim_table_rows.h"
#include "sim/zc_sim_table_wire.h"
#include "transport/zc_cursor.h"

namespace zcsim {
namespace {

// One decoded MessagePack item. Scalars land in value, while arrays and maps keep only their
// element or pair count in count.
struct Item {
    uint8_t type = kValNull;
    int64_t count = 0;  // arrays and maps
    TableValue value;
};

// The MessagePack size of a string of n bytes in its shortest form.
size_t string_size(size_t n) { return n + (n < 32 ? 1 : n < 256 ? 2 : n < 65536 ? 3 : 5); }

// Reads one request in wire order: the header map, the row batches, then the end of the message.
// Only the first failure reason is kept.
class RequestReader {
public:
    explicit RequestReader(ZCCursor& in) : in_(in) {}

    // The && chain stops at the first failure, so batches only runs after the header has defined
    // the columns.
    bool read(uint8_t first, TableRequest& out) { return header(first, out) && batches(out) && at_end(); }
    std::string error;

private:
    bool fail(const std::string& why) {
        // Only the first reason is kept, since one bad read makes the later ones fail too. The
        // cursor's error name is added when the cursor itself failed.
        if (error.empty()) error = in_.ok() ? why : why + " (" + zc_read_error_name(in_.error()) + ")";
        return false;
    }
    // A count from the wire, against the cap and what can still arrive.
    bool counted(int64_t n, const char* what) {
        // A count passes only when the cursor returns it unchanged, so any clamping to the cap or
        // to the remaining bytes counts as a failure.
        if (n >= 0 && in_.count(static_cast<uint64_t>(n), kMaxTableItems, 1) == n && in_.ok()) return true;
        return fail(std::string(what) + ": count " + std::to_string(n) + " beyond what the message holds");
    }
    bool list(int64_t& n, const char* what) {
        n = in_.mp_array();
        if (!in_.ok()) return fail(std::string(what) + " is not an array");
        // A negative count, which batches reads as the end marker, counts here as an empty list.
        if (n < 0) n = 0;
        return counted(n, what);
    }
    bool item(Item& out, const char* what);
    bool integer(int64_t& out, const char* what);
    bool text(std::string& out, const char* what);
    bool key(std::string& out);
    bool skip(int64_t items);
    bool header(uint8_t first, TableRequest& r);
    bool option(TableRequest& r, const std::string& key);
    bool columns(TableRequest& r);
    bool column(TableColumn& c, int64_t& offset);
    bool indexes(TableRequest& r);
    bool filters(TableRequest& r);
    bool batches(TableRequest& r);
    bool at_end() {
        // The message must be consumed exactly: no bytes left and the cursor in its last block.
        if (in_.buffer().available() == 0 && in_.buffer().in_last_block()) return true;
        return fail("bytes follow the end marker");
    }

    ZCCursor& in_;
    size_t row_bytes_ = 0;
};

bool RequestReader::item(Item& out, const char* what) {
    // mp_value allocates the bytes of strings and binaries; they are copied into value and freed
    // below.
    TypedValue v = in_.mp_value();
    out = Item{};
    out.type = v.type;
    if (v.type >= kValBool && v.type <= kValInt64) out.value = v.payload.integer;
    else if (v.type >= kValFloat && v.type <= kValDatetime) out.value = v.payload.real;
    else if (v.type == kValString || v.type == kValBinary)
        out.value = std::string(static_cast<const char*>(v.payload.bytes ? v.payload.bytes : ""),
                                static_cast<size_t>(v.length));
    else if (v.type > kValVariant) out.count = v.length;
    if ((v.type == kValString || v.type == kValBinary) && v.payload.bytes) std::free(v.payload.bytes);
    return in_.ok() || fail(std::string(what) + ": not a MessagePack item");
}

bool RequestReader::integer(int64_t& out, const char* what) {
    Item it;
    if (!item(it, what)) return false;
    auto* i = std::get_if<int64_t>(&it.value);
    if (!i) return fail(std::string(what) + ": not an integer");
    out = *i;
    return true;
}

bool RequestReader::text(std::string& out, const char* what) {
    Item it;
    if (!item(it, what)) return false;
    if (it.type != kValString) return fail(std::string(what) + ": not a string");
    out = std::get<std::string>(it.value);
    return true;
}

bool RequestReader::key(std::string& out) {
    // One byte beyond the maximum leaves room for the terminator; a longer key fails instead of
    // being cut short.
    char buffer[kMaxTableKey + 1];
    if (!in_.mp_str_into(buffer, sizeof buffer))
        return fail("a key is not a string of at most " + std::to_string(kMaxTableKey) + " bytes");
    out = buffer;
    return true;
}

bool RequestReader::skip(int64_t items) {
    // Each mp_skip passes one whole value with everything nested in it, so a map of n pairs is 2n
    // items for callers.
    for (int64_t i = 0; i < items && in_.ok(); ++i) in_.mp_skip();
    return in_.ok() || fail("a skipped value is not MessagePack or nested too deep");
}

bool RequestReader::header(uint8_t first, TableRequest& r) {
    int64_t pairs = -1;
    // A fixmap carries its pair count in the low nibble (0x80 to 0x8F); 0xDE and 0xDF are followed
    // by 16-bit and 32-bit counts. The caller has already consumed the first byte.
    if ((first & 0xF0) == 0x80) pairs = first & 0x0F;
    else if (first == 0xDE) pairs = in_.u16();
    else if (first == 0xDF) pairs = in_.u32();
    if (pairs < 0 || !in_.ok()) return fail("the header is not a map");
    if (!counted(pairs, "header")) return false;
    for (int64_t i = 0; i < pairs; ++i) {
        std::string k;
        if (!key(k)) return false;
        // Keys are matched whole and case-sensitively; any other key becomes an option.
        bool ok = k == "Columns" ? columns(r) : k == "Indexes" ? indexes(r) : k == "Filters" ? filters(r)
                                                                                             : option(r, k);
        if (!ok) return false;
    }
    return true;
}

bool RequestReader::option(TableRequest& r, const std::string& k) {
    Item it;
    if (!item(it, k.c_str())) return false;
    // An array value is dropped after its count is checked against the message.
    if (it.type == VALUE_ARRAY) return counted(it.count, k.c_str()) && skip(it.count);
    if (it.type != VALUE_MAP) {
        r.options[k] = std::move(it.value);
        return true;
    }
    if (!counted(it.count, k.c_str())) return false;
    // Only maps under a key beginning "Exte" are spread into options; other maps are read through
    // and dropped.
    const bool spread = k.compare(0, 4, "Exte") == 0;
    for (int64_t i = 0; i < it.count; ++i) {
        std::string inner;
        Item v;
        if (!key(inner) || !item(v, inner.c_str())) return false;
        if (v.type == VALUE_ARRAY || v.type == VALUE_MAP) {
            // Nested arrays and maps inside a map are skipped, with map pairs counted as two items
            // each.
            if (!counted(v.count, inner.c_str()) || !skip(v.type == VALUE_MAP ? 2 * v.count : v.count))
                return false;
        } else if (spread) {
            r.options[inner] = std::move(v.value);
        }
    }
    return true;
}

bool RequestReader::columns(TableRequest& r) {
    int64_t n = 0;
    if (!list(n, "\"Columns\"")) return false;
    // A repeated "Columns" key replaces the earlier list instead of adding to it.
    r.columns.clear();
    std::vector<int64_t> offsets;
    for (int64_t i = 0; i < n; ++i) {
        TableColumn c;
        int64_t offset = -1;
        if (!column(c, offset)) return false;
        // normalise_column sets the length its type gives, so the announced length is saved first
        // for the comparison.
        const uint32_t announced = c.length;
        if (!normalise_column(c)) return fail("column \"" + c.name + "\": unknown type " + std::to_string(c.type));
        if (announced != c.length)
            return fail("column \"" + c.name + "\": length " + std::to_string(announced) + ", its type gives " +
                        std::to_string(c.length));
        r.columns.push_back(std::move(c));
        offsets.push_back(offset);
    }
    // Offsets are checked only after every column is read, because the layout depends on the whole
    // list.
    const RowLayout layout = layout_of(r.columns);
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] != static_cast<int64_t>(layout.wire_offset(i)))
            return fail("column \"" + r.columns[i].name + "\": offset " + std::to_string(offsets[i]) +
                        ", its place gives " + std::to_string(layout.wire_offset(i)));
    // A "Columns" key with an empty array leaves has_table false, so any row that follows fails in
    // batches.
    r.has_table = !r.columns.empty();
    return true;
}

bool RequestReader::column(TableColumn& c, int64_t& offset) {
    // Keys may arrive in any order, and unknown keys are skipped. Offset stays -1 when the column
    // has none, and columns compares it against the layout.
    const int64_t pairs = in_.mp_map();
    if (!in_.ok() || pairs < 0) return fail("a column is not a map");
    if (!counted(pairs, "a column")) return false;
    for (int64_t i = 0; i < pairs; ++i) {
        std::string k;
        int64_t v = 0;
        if (!key(k)) return false;
        bool ok = true;
        if (k == "Name") ok = text(c.name, "\"Name\"");
        else if (k == "Expr") ok = text(c.expr, "\"Expr\"");
        else if (k == "Offset") ok = integer(offset, "\"Offset\"");
        else if (k == "Type" || k == "Length" || k == "Mask") {
            ok = integer(v, k.c_str());
            // Type, Length and Mask must each fit one byte (0 to 255); any nonzero Mask counts as
            // true.
            if (ok && (v < 0 || v > 255)) ok = fail("column \"" + c.name + "\": " + k + " out of range");
            if (k == "Type") c.type = static_cast<uint8_t>(v);
            else if (k == "Length") c.length = static_cast<uint32_t>(v);
            else c.mask = v != 0;
        } else {
            ok = skip(1);
        }
        if (!ok) return false;
    }
    // The name is checked after all pairs, so "Name" may come anywhere in the map.
    if (c.name.empty()) return fail("a column without a name");
    return true;
}

// The key extension: type 20 (32-bit ids, each d2), 21 (64-bit ids, each
// d3) or 25 (texts), an array in its 32-bit form, and a length that counts
// every byte after the type byte.
bool RequestReader::indexes(TableRequest& r) {
    // Example: kind 20 with 3 keys gives 5 bytes for the 0xDD marker and its count, plus 3 × 5
    // bytes for the keys, so the extension length must be 20.
    int8_t type = 0;
    const uint32_t length = in_.mp_ext_head(type);
    if (!in_.ok()) return fail("\"Indexes\" is not an extension");
    if (type != 20 && type != 21 && type != 25) return fail("\"Indexes\": unknown key kind " + std::to_string(type));
    // Only the 32-bit array form 0xDD is accepted, because size starts at the 5 bytes it takes.
    if (in_.u8() != 0xDD) return fail("\"Indexes\": the keys are not an array in its 32-bit form");
    const int64_t n = in_.u32();
    if (!counted(n, "\"Indexes\"")) return false;
    r.key_kind = type;
    r.int_keys.clear();
    r.text_keys.clear();
    size_t size = 5;
    for (int64_t i = 0; i < n; ++i) {
        if (type == 25) {
            std::string t;
            if (!text(t, "a text key")) return false;
            // Text keys are sized in their shortest form, so a string written in a longer form
            // than needed makes the length disagree.
            size += string_size(t.size());
            r.text_keys.push_back(std::move(t));
            continue;
        }
        if (in_.u8() != (type == 20 ? 0xD2 : 0xD3))
            return fail(std::string("\"Indexes\": a key not in its ") + (type == 20 ? "d2" : "d3") + " form");
        // After the d2 or d3 marker byte comes a 4-byte or 8-byte signed id, counted as 5 or 9
        // bytes.
        r.int_keys.push_back(type == 20 ? in_.i32() : in_.i64());
        size += type == 20 ? 5 : 9;
    }
    // The raw u8, i32 and i64 reads are not checked one by one; the cursor state is tested once
    // here.
    if (!in_.ok()) return fail("\"Indexes\" ends early");
    if (size != length)
        return fail("\"Indexes\": length " + std::to_string(length) + ", content " + std::to_string(size));
    return true;
}

bool RequestReader::filters(TableRequest& r) {
    int64_t n = 0;
    if (!list(n, "\"Filters\"")) return false;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t pairs = in_.mp_map();
        // Filters accumulate across repeated "Filters" keys, unlike columns.
        if (!in_.ok() || pairs < 0 || !counted(pairs, "a filter")) return fail("a filter is not a map");
        TableFilter f;
        bool has_name = false, has_value = false;
        for (int64_t j = 0; j < pairs; ++j) {
            std::string k;
            int64_t v = 0;
            if (!key(k)) return false;
            bool ok = true;
            // has_name and has_value record whether their text read succeeded. "O" and "Or" are
            // narrowed to int here; RowFilter::prepare checks their range later.
            if (k == "L") ok = has_name = text(f.name, "filter \"L\"");
            else if (k == "R") ok = has_value = text(f.value, "filter \"R\"");
            else if (k == "O") ok = integer(v, "filter \"O\""), f.op = static_cast<int>(v);
            else if (k == "Or") ok = integer(v, "filter \"Or\""), f.relation = static_cast<int>(v);
            else ok = skip(1);
            if (!ok) return false;
        }
        if (!has_name || !has_value) return fail("a filter without \"L\" or \"R\"");
        r.filters.push_back(std::move(f));
    }
    return true;
}

bool RequestReader::batches(TableRequest& r) {
    // Batches repeat until an array head with a negative count, the end marker. A batch of rows
    // needs columns read before it.
    const RowLayout layout = layout_of(r.columns);
    for (;;) {
        const int64_t n = in_.mp_array();
        if (!in_.ok()) return fail("neither a row batch nor the end marker");
        if (n < 0) return true;
        if (!counted(n, "a row batch")) return false;
        if (n > 0 && !r.has_table) return fail("rows without columns");
        for (int64_t i = 0; i < n; ++i) {
            TableRow row;
            std::string why;
            size_t size = 0;
            if (!read_row(in_, r.columns, layout, row, size, why)) return fail(why);
            // row_bytes_ totals the rows of every batch, so the cap bounds the whole request, not
            // one batch.
            if ((row_bytes_ += size) > kMaxTableRequest)
                return fail("rows of more than " + std::to_string(kMaxTableRequest) + " bytes");
            r.rows.push_back(std::move(row));
        }
    }
}

}  // namespace

bool read_table_request(ZCCursor& in, uint8_t first, TableRequest& out, std::string& error) {
    // out is reset first, so a failed read can leave it partly filled; error is set only when the
    // read fails.
    out = TableRequest{};
    RequestReader reader(in);
    if (reader.read(first, out)) return true;
    error = reader.error;
    return false;
}

}  // namespace zcsim
