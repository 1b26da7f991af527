// Reading a table request. The whole message is in memory before it is
// read, so no count or length from the client can make the server wait for
// bytes that belong to a later message: reads past the payload fail.
//
// The server is strict where the client's writer has one canonical form:
// keys are matched whole ("Columns", not a prefix), a column's "Length" and
// "Offset" must be those its type and position give, the key extension's
// length must count its bytes, and every row must be as long as it
// announces. Unknown options are kept; unknown column or filter entries and
// arrays or maps as option values are skipped (the pairs of a map under a
// key beginning "Exte" become options of their own).
#include <cstdlib>
#include <cstring>

#include "sim/zc_sim_table_rows.h"
#include "sim/zc_sim_table_wire.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"

namespace zcsim {
namespace {

constexpr size_t kChunk = ZCBuffer::kMaxPayload;

// The payload cut into uncompressed blocks, the last one ending the message.
std::vector<uint8_t> framed(const uint8_t* payload, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + 4 * (size / kChunk + 1));
    size_t at = 0;
    do {
        const size_t n = std::min(size - at, kChunk);
        const bool last = at + n == size;
        const uint8_t head[4] = {static_cast<uint8_t>(last ? 1 : 0), 0, static_cast<uint8_t>(n >> 8),
                                 static_cast<uint8_t>(n)};
        out.insert(out.end(), head, head + 4);
        out.insert(out.end(), payload + at, payload + at + n);
        at += n;
    } while (at < size);
    return out;
}

struct Item {
    uint8_t type = kValNull;
    int64_t count = 0;  // arrays and maps
    TableValue value;
};

class RequestReader {
public:
    RequestReader(ZCBuffer& in, const ZCByteStream& stream, size_t size) : in_(in), stream_(stream), size_(size) {}

    bool read(TableRequest& out) { return header(out) && batches(out) && at_end(); }
    std::string error;

private:
    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    // Payload bytes read so far: every block but the current one was read
    // whole, and all are kChunk long but the last.
    size_t offset() const {
        const uint64_t p = stream_.position();
        const uint64_t blocks = (p + kChunk + 3) / (kChunk + 4);
        return static_cast<size_t>(p - 4 * blocks - in_.available());
    }
    bool counted(int64_t n, const char* what) {
        if (n >= 0 && n <= kMaxTableItems && static_cast<size_t>(n) <= size_) return true;
        return fail(std::string(what) + ": count " + std::to_string(n) + " beyond what the message holds");
    }
    // An array head (nil: empty) and its count checked.
    bool list(int64_t& n, const char* what) {
        if (in_.unpack_array(n) != 0) return fail(std::string(what) + " is not an array");
        if (n < 0) n = 0;
        return counted(n, what);
    }
    bool item(Item& out, const char* what);
    bool integer(int64_t& out, const char* what);
    bool text(std::string& out, const char* what);
    bool key(std::string& out);
    bool skip(int64_t items, int depth);
    bool header(TableRequest& r);
    bool option(TableRequest& r, const std::string& key);
    bool columns(TableRequest& r);
    bool column(TableColumn& c, int64_t& offset);
    bool indexes(TableRequest& r);
    bool filters(TableRequest& r);
    bool batches(TableRequest& r);
    bool at_end() {
        if (offset() == size_) return true;
        return fail("bytes follow the end marker");
    }

    ZCBuffer& in_;
    const ZCByteStream& stream_;
    size_t size_;
};

bool RequestReader::item(Item& out, const char* what) {
    TypedValue v{};
    if (in_.unpack_value(v) != 0) return fail(std::string(what) + ": not a MessagePack item");
    out.type = v.type;
    out.count = 0;
    out.value = std::monostate{};
    if (v.type >= kValBool && v.type <= kValInt64) out.value = v.payload.integer;
    else if (v.type >= kValFloat && v.type <= kValDatetime) out.value = v.payload.real;
    else if (v.type == kValString || v.type == kValBinary)
        out.value = std::string(static_cast<const char*>(v.payload.bytes ? v.payload.bytes : ""),
                                static_cast<size_t>(v.length));
    else if (v.type > kValVariant) out.count = v.length;
    if ((v.type == kValString || v.type == kValBinary) && v.payload.bytes) std::free(v.payload.bytes);
    return true;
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
    char buffer[kMaxTableKey + 1];
    if (in_.unpack_string_into(buffer, sizeof buffer) != 0)
        return fail("a key is not a string of at most " + std::to_string(kMaxTableKey) + " bytes");
    out = buffer;
    return true;
}

bool RequestReader::skip(int64_t items, int depth) {
    if (depth > kMaxTableDepth) return fail("values nested deeper than " + std::to_string(kMaxTableDepth));
    for (int64_t i = 0; i < items; ++i) {
        Item it;
        if (!item(it, "a skipped value")) return false;
        if (it.type == VALUE_ARRAY && !(counted(it.count, "array") && skip(it.count, depth + 1))) return false;
        if (it.type == VALUE_MAP && !(counted(it.count, "map") && skip(2 * it.count, depth + 1))) return false;
    }
    return true;
}

bool RequestReader::header(TableRequest& r) {
    int64_t pairs = 0;
    if (in_.unpack_map(pairs) != 0 || pairs < 0) return fail("the header is not a map");
    if (!counted(pairs, "header")) return false;
    for (int64_t i = 0; i < pairs; ++i) {
        std::string k;
        if (!key(k)) return false;
        bool ok = k == "Columns" ? columns(r) : k == "Indexes" ? indexes(r) : k == "Filters" ? filters(r)
                                                                                             : option(r, k);
        if (!ok) return false;
    }
    return true;
}

bool RequestReader::option(TableRequest& r, const std::string& k) {
    Item it;
    if (!item(it, k.c_str())) return false;
    if (it.type == VALUE_ARRAY) return counted(it.count, k.c_str()) && skip(it.count, 1);
    if (it.type != VALUE_MAP) {
        r.options[k] = std::move(it.value);
        return true;
    }
    if (!counted(it.count, k.c_str())) return false;
    const bool spread = k.compare(0, 4, "Exte") == 0;
    for (int64_t i = 0; i < it.count; ++i) {
        std::string inner;
        Item v;
        if (!key(inner) || !item(v, inner.c_str())) return false;
        if (v.type == VALUE_ARRAY || v.type == VALUE_MAP) {
            if (!counted(v.count, inner.c_str()) || !skip(v.type == VALUE_MAP ? 2 * v.count : v.count, 2))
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
    r.columns.clear();
    std::vector<int64_t> offsets;
    for (int64_t i = 0; i < n; ++i) {
        TableColumn c;
        int64_t offset = -1;
        if (!column(c, offset)) return false;
        const uint32_t announced = c.length;
        if (!normalise_column(c)) return fail("column \"" + c.name + "\": unknown type " + std::to_string(c.type));
        if (announced != c.length)
            return fail("column \"" + c.name + "\": length " + std::to_string(announced) + ", its type gives " +
                        std::to_string(c.length));
        r.columns.push_back(std::move(c));
        offsets.push_back(offset);
    }
    const RowLayout layout = layout_of(r.columns);
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] != static_cast<int64_t>(layout.wire_offset(i)))
            return fail("column \"" + r.columns[i].name + "\": offset " + std::to_string(offsets[i]) +
                        ", its place gives " + std::to_string(layout.wire_offset(i)));
    r.has_table = !r.columns.empty();
    return true;
}

bool RequestReader::column(TableColumn& c, int64_t& offset) {
    int64_t pairs = 0;
    if (in_.unpack_map(pairs) != 0 || pairs < 0) return fail("a column is not a map");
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
            if (ok && (v < 0 || v > 255)) ok = fail("column \"" + c.name + "\": " + k + " out of range");
            if (k == "Type") c.type = static_cast<uint8_t>(v);
            else if (k == "Length") c.length = static_cast<uint32_t>(v);
            else c.mask = v != 0;
        } else {
            ok = skip(1, 1);
        }
        if (!ok) return false;
    }
    if (c.name.empty()) return fail("a column without a name");
    return true;
}

// The key extension: type 20 (32-bit ids), 21 (64-bit ids) or 25 (texts);
// its length counts every byte after the type byte.
bool RequestReader::indexes(TableRequest& r) {
    uint32_t length = 0;
    int8_t type = 0;
    if (in_.unpack_ext_header(length, type) != 0) return fail("\"Indexes\" is not an extension");
    if (type != 20 && type != 21 && type != 25) return fail("\"Indexes\": unknown key kind " + std::to_string(type));
    const size_t start = offset();
    int64_t n = 0;
    if (in_.unpack_array(n) != 0 || !counted(n, "\"Indexes\"")) return fail("\"Indexes\" holds no array");
    r.key_kind = type;
    r.int_keys.clear();
    r.text_keys.clear();
    for (int64_t i = 0; i < n; ++i) {
        if (type == 25) {
            std::string t;
            if (!text(t, "a text key")) return false;
            r.text_keys.push_back(std::move(t));
            continue;
        }
        int64_t v = 0;
        if (!integer(v, "an integer key")) return false;
        if (type == 20 && (v < INT32_MIN || v > INT32_MAX)) return fail("a 32-bit key beyond 32 bits");
        r.int_keys.push_back(v);
    }
    if (offset() - start != length)
        return fail("\"Indexes\": length " + std::to_string(length) + ", content " + std::to_string(offset() - start));
    return true;
}

bool RequestReader::filters(TableRequest& r) {
    int64_t n = 0;
    if (!list(n, "\"Filters\"")) return false;
    for (int64_t i = 0; i < n; ++i) {
        int64_t pairs = 0;
        if (in_.unpack_map(pairs) != 0 || pairs < 0 || !counted(pairs, "a filter")) return fail("a filter is not a map");
        TableFilter f;
        bool has_name = false, has_value = false;
        for (int64_t j = 0; j < pairs; ++j) {
            std::string k;
            int64_t v = 0;
            if (!key(k)) return false;
            bool ok = true;
            if (k == "L") ok = has_name = text(f.name, "filter \"L\"");
            else if (k == "R") ok = has_value = text(f.value, "filter \"R\"");
            else if (k == "O") ok = integer(v, "filter \"O\""), f.op = static_cast<int>(v);
            else if (k == "Or") ok = integer(v, "filter \"Or\""), f.relation = static_cast<int>(v);
            else ok = skip(1, 1);
            if (!ok) return false;
        }
        if (!has_name || !has_value) return fail("a filter without \"L\" or \"R\"");
        r.filters.push_back(std::move(f));
    }
    return true;
}

bool RequestReader::batches(TableRequest& r) {
    const RowLayout layout = layout_of(r.columns);
    for (;;) {
        int64_t n = 0;
        if (in_.unpack_array(n) != 0) return fail("neither a row batch nor the end marker");
        if (n < 0) return true;
        if (!counted(n, "a row batch")) return false;
        if (n > 0 && !r.has_table) return fail("rows without columns");
        for (int64_t i = 0; i < n; ++i) {
            TableRow row;
            std::string why;
            if (!read_row(in_, r.columns, layout, size_, row, why)) return fail(why);
            r.rows.push_back(std::move(row));
        }
    }
}

}  // namespace

bool read_table_request(const uint8_t* payload, size_t size, TableRequest& out, std::string& error) {
    out = TableRequest{};
    if (size == 0 || size > kMaxTableRequest) {
        error = "empty or oversized request";
        return false;
    }
    const std::vector<uint8_t> blocks = framed(payload, size);
    ZCByteStream stream(blocks.data(), blocks.size());
    ZCBuffer in(&stream, 0);
    if (!in.valid()) {
        error = "no memory";
        return false;
    }
    RequestReader reader(in, stream, size);
    if (reader.read(out)) return true;
    error = reader.error;
    return false;
}

}  // namespace zcsim
