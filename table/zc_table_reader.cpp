// Reading the header map and row batches of a message.
#include "table/zc_table_reader.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "table/zc_table_writer.h"
#include "transport/zc_cursor.h"

namespace zc {
namespace {

// The first four bytes of a key, big-endian ("Colu" ...); fewer for a
// shorter key.
uint32_t key_code(const char* key) {
    uint32_t code = 0;
    for (int i = 0; i < 4 && key[i]; ++i) code = code << 8 | static_cast<uint8_t>(key[i]);
    return code;
}

constexpr uint32_t code_of(const char (&four)[5]) {
    return uint32_t{static_cast<uint8_t>(four[0])} << 24 | uint32_t{static_cast<uint8_t>(four[1])} << 16 |
           uint32_t{static_cast<uint8_t>(four[2])} << 8 | static_cast<uint8_t>(four[3]);
}

constexpr int kTooLong = 1;  // a key or name too long for its buffer

// Every failure of these readers as its result code: the block reader's own
// code where a block failed, -96 without memory, else -1.
int read_result(const ZCCursor& in) { return in.result(ZCReadScope::kBlock); }

bool no_memory(ZCCursor& in) { return in.fail(ZCReadError::kNoMemory, ZC_ERR_NO_MEMORY); }

// Releases the bytes of a value read by mp_value.
void release_value(TypedValue& v) {
    if (v.type == VALUE_STRING || v.type == VALUE_BINARY) std::free(v.payload.bytes);
    v.payload.bytes = nullptr;
}

// The elements an array or map head announced, skipped with everything
// nested in them (the cursor caps the depth).
void skip_contents(ZCCursor& in, const TypedValue& head) {
    if (head.type != VALUE_ARRAY && head.type != VALUE_MAP) return;
    const uint64_t items = (head.type == VALUE_MAP ? 2 : 1) * static_cast<uint64_t>(head.length);
    const uint32_t n = in.count(items, UINT32_MAX, 1);
    for (uint32_t i = 0; i < n && in.ok(); ++i) in.mp_skip();
}

// Pairs of a map inside an option or a filter.
constexpr uint64_t kMaxNested = 1u << 20;

// A head's count; nil (-1) counts as none.
uint64_t head_count(int64_t n) { return n < 0 ? 0 : static_cast<uint64_t>(n); }

class HeaderReader {
public:
    HeaderReader(ZCCursor& in, service_t& m) : in_(in), m_(m) {}

    int read() {
        const uint32_t pairs = in_.count(head_count(in_.mp_map()), kMaxOptions, 2);
        for (uint32_t i = 0; i < pairs && good(); ++i) {
            char key[kKeyBuffer];
            if (!key_into(key, sizeof key)) break;
            switch (key_code(key)) {
            case code_of("Colu"): read_columns(); break;
            case code_of("Filt"): read_filters(); break;
            case code_of("Inde"): read_keys(); break;
            default: read_option(key); break;
            }
        }
        return result();
    }

private:
    bool good() const { return in_.ok() && !too_long_; }
    int result() const { return too_long_ ? kTooLong : read_result(in_); }

    // A key into its buffer; one that does not fit fails the message with 1.
    bool key_into(char* out, size_t size) {
        if (in_.mp_str_into(out, size)) return true;
        if (in_.ok()) too_long_ = true;
        return false;
    }

    // A value that is not kept: its bytes released, anything nested skipped.
    void drop(TypedValue& v) {
        skip_contents(in_, v);
        release_value(v);
    }

    void store_option(const char* key, TypedValue& v) {
        try {
            set_option_value(m_, key, &v);
        } catch (const std::bad_alloc&) {
            no_memory(in_);
        }
        release_value(v);
    }

    void read_option(const char* key) {
        TypedValue v = in_.mp_value();
        if (!in_.ok()) return;
        if (v.type <= VALUE_VARIANT) {
            if (key_code(key) == code_of("Tabl") && v.type == VALUE_STRING && v.payload.bytes)
                table_ = std::string(static_cast<const char*>(v.payload.bytes)).substr(0, 63);
            store_option(key, v);
        } else if (v.type == VALUE_MAP) {
            read_option_map(key_code(key) == code_of("Exte"), v.length);
        } else {
            drop(v);
        }
    }

    // The pairs of a map option; under a key beginning "Exte" they are
    // options of their own.
    void read_option_map(bool extension, int64_t announced) {
        const uint32_t pairs = in_.count(head_count(announced), kMaxNested, 2);
        for (uint32_t i = 0; i < pairs && good(); ++i) {
            char key[kKeyBuffer];
            if (!key_into(key, sizeof key)) return;
            TypedValue v = in_.mp_value();
            if (extension && v.type <= VALUE_VARIANT && in_.ok()) store_option(key, v);
            else drop(v);
        }
    }

    void read_columns() {
        std::unique_ptr<ZCTablet> table(ZCTablet::create(table_.c_str()));
        if (!table) {
            no_memory(in_);
            return;
        }
        const uint32_t n = in_.count(head_count(in_.mp_array()), kMaxColumns, 1);
        for (uint32_t i = 0; i < n && good(); ++i) read_column(*table);
        if (!good() || table->cols().column_count() == 0) return;
        delete m_.table;  // a second "Columns" replaces the first
        m_.table = table.release();
    }

    void read_column(ZCTablet& table) {
        const uint32_t pairs = in_.count(head_count(in_.mp_map()), kMaxColumnPairs, 2);
        char name[kNameBuffer] = {};
        int64_t type = 0, length = 0, mask = 0;
        std::unique_ptr<char, decltype(&std::free)> expr(nullptr, &std::free);
        for (uint32_t i = 0; i < pairs && good(); ++i) {
            char key[kNameBuffer];
            if (!key_into(key, sizeof key)) return;
            switch (key_code(key)) {
            case code_of("Name"): key_into(name, sizeof name); break;
            case code_of("Type"): type = in_.mp_int() & 0xFF; break;
            case code_of("Leng"): length = in_.mp_int() & 0xFF; break;
            case code_of("Mask"): mask = in_.mp_int() & 0xFF; break;
            case code_of("Offs"): in_.mp_int(); break;
            case code_of("Expr"): {
                size_t len = 0;
                expr.reset(in_.mp_str_owned(len));
                break;
            }
            default: {
                TypedValue v = in_.mp_value();
                drop(v);
            }
            }
        }
        if (!good() || name[0] == 0) return;
        // A column whose type has no layout would misplace every later
        // value of the rows: the message is refused rather than misread.
        if (type > VALUE_VARIANT) {
            in_.fail(ZCReadError::kBadData, static_cast<int>(type));
            return;
        }
        // A received expression is kept as the column's first text, so a
        // later write of the table does not send it again.
        if (table.add_column(name, static_cast<int>(type), static_cast<int>(length), static_cast<int>(mask),
                             expr.get(), nullptr) != 0)
            no_memory(in_);
    }

    void read_filters() {
        const uint32_t n = in_.count(head_count(in_.mp_array()), kMaxFilters, 1);
        for (uint32_t i = 0; i < n && good(); ++i) read_filter();
    }

    void read_filter() {
        const uint32_t pairs = in_.count(head_count(in_.mp_map()), kMaxNested, 2);
        std::unique_ptr<char, decltype(&std::free)> name(nullptr, &std::free), value(nullptr, &std::free);
        int op = 0, relation = 0;
        for (uint32_t i = 0; i < pairs && good(); ++i) {
            char key[kKeyBuffer];
            if (!key_into(key, sizeof key)) return;
            TypedValue v = in_.mp_value();
            const bool text = v.type == VALUE_STRING && v.payload.bytes;
            const bool number = v.type <= VALUE_INT64;
            if (key[0] == 'L' && key[1] == 0 && text) {
                name.reset(static_cast<char*>(v.payload.bytes));
            } else if (key[0] == 'R' && key[1] == 0 && text) {
                value.reset(static_cast<char*>(v.payload.bytes));
            } else if (key[0] == 'O' && key[1] == 0 && number) {
                op = static_cast<int8_t>(v.payload.integer & 0xFF);
            } else if (key[0] == 'O' && key[1] == 'r' && number) {
                relation = static_cast<int8_t>(v.payload.integer & 0xFF);
            } else {
                drop(v);
            }
        }
        if (!good() || !name || !value) return;
        try {
            m_.filters.push_back(filter_t{name.get(), value.get(), static_cast<int8_t>(op),
                                          static_cast<int8_t>(relation)});
            name.release();
            value.release();
        } catch (const std::bad_alloc&) {
            no_memory(in_);
        }
    }

    void read_keys() {
        int8_t type = 0;
        in_.mp_ext_head(type);  // the length is not needed: the items say it all
        if (!in_.ok()) return;
        if (type != kKeysExtInt32 && type != kKeysExtInt64 && type != kKeysExtText) {
            in_.fail(ZCReadError::kBadData, type);
            return;
        }
        clear_keys(m_);
        const uint32_t n = in_.count(head_count(in_.mp_array()), kMaxKeys, 1);
        try {
            for (uint32_t i = 0; i < n && in_.ok(); ++i) {
                if (type == kKeysExtText) {
                    size_t len = 0;
                    char* text = in_.mp_str_owned(len);
                    if (!text) break;
                    m_.text_keys.push_back(text);
                    // Counted as the text will be written again: up to a
                    // zero byte inside it, if any.
                    m_.text_key_size += msgpack_string_size(std::strlen(text));
                    (void)len;
                } else {
                    const int64_t k = in_.mp_int();
                    if (in_.ok()) m_.int_keys.push_back(k);
                }
            }
        } catch (const std::bad_alloc&) {
            no_memory(in_);
        }
        m_.key_kind = type == kKeysExtText ? kKeysText : kKeysInt64;
    }

    ZCCursor& in_;
    service_t& m_;
    std::string table_;  // the last "Table" text seen
    bool too_long_ = false;
};

// Bytes one row needs on the wire at the least: the extension head, the
// fixed part with its bitmap, one byte per variable cell.
size_t min_row_bytes(const ZCColumns& cols) {
    return 3 + cols.fixed_size() + cols.bitmap_size() + (cols.cell_count() > 0 ? cols.cell_count() - 1 : 0);
}

// One variable cell of `n` bytes. Bytes already in the read buffer go
// straight into the cell; a longer value is gathered as it arrives, so a
// length the message does not back never claims its memory up front.
void read_cell(ZCCursor& in, ZCRowCell& cell, uint32_t n, std::vector<uint8_t>& staged) {
    uint8_t* data = nullptr;
    if (n > in.can_still_arrive()) return void(in.fail(ZCReadError::kShortData));
    if (n <= in.buffer().available()) {
        if (!cell.resize(n, data)) return void(no_memory(in));
        return in.bytes(data, n);
    }
    try {
        staged.clear();
        while (staged.size() < n && in.ok()) {
            const size_t at = staged.size();
            const size_t chunk = std::min<size_t>(n - at, std::max<size_t>(in.buffer().available(), 1));
            staged.resize(at + chunk);
            in.bytes(staged.data() + at, chunk);
        }
    } catch (const std::bad_alloc&) {
        return void(no_memory(in));
    }
    if (!in.ok()) return;
    if (!cell.resize(n, data)) return void(no_memory(in));
    if (n) std::memcpy(data, staged.data(), n);
}

// One row into the table's fresh current row. The extension's length and
// type are not needed: the table's layout says what follows.
void read_row(ZCCursor& in, ZCTablet& table, ZCRow& row, std::vector<uint8_t>& staged) {
    int8_t type = 0;
    in.mp_ext_head(type);
    if (row.cell_count == 0) return;
    in.bytes(row.cells[0].data, row.cells[0].length + row.cells[0].header);
    for (uint32_t i = 1; i < row.cell_count && in.ok(); ++i) {
        const uint32_t n = in.mp_bin_head();
        ZCRowCell cell(row, row.cells[i], table.mem());
        if (in.ok()) read_cell(in, cell, n, staged);
    }
}

}  // namespace

int read_header(ZCBuffer& buffer, service_t*& out) {
    out = nullptr;
    std::unique_ptr<service_t> m(new (std::nothrow) service_t);
    if (!m) return ZC_ERR_NO_MEMORY;
    ZCCursor in(buffer);
    const int r = HeaderReader(in, *m).read();
    // Without a table no rows follow: the rest of the message (its end
    // marker) is read here, so the next exchange starts on a boundary.
    if (r == 0 && !m->table && !in.finish(false)) return read_result(in);
    if (r == 0) out = m.release();
    return r;
}

int read_batch(ZCBuffer& buffer, ZCTablet& table, bool& end) {
    end = false;
    ZCCursor in(buffer);
    const int64_t announced = in.mp_array();
    if (in.ok() && announced < 0) {
        // The end marker: the message is read to its end.
        end = in.finish(false);
        return read_result(in);
    }
    const uint32_t rows = in.count(head_count(announced), kMaxBatchRows, min_row_bytes(table.cols()));
    std::vector<uint8_t> staged;
    for (uint32_t i = 0; i < rows && in.ok(); ++i) {
        ZCRow* row = table.append_row();
        if (!row) return ZC_ERR_NO_MEMORY;
        read_row(in, table, *row, staged);
        if (!in.ok()) table.rollback();
    }
    return read_result(in);
}

int read_rows_to_end(ZCBuffer& in, ZCTablet& table) {
    bool end = false;
    for (int batch = 0; !end; ++batch) {
        if (batch >= kMaxBatches || table.row_count() > kMaxResponseRows) return -1;
        if (const int r = read_batch(in, table, end)) return r;
    }
    return 0;
}

}  // namespace zc
