// Reading the header map and row batches of a message.
#include "table/zc_table_reader.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "table/zc_table_in.h"
#include "table/zc_table_writer.h"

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

// A map/array head's item count as a cap check sees it.
constexpr uint64_t kMaxNested = 1u << 20;

class HeaderReader {
public:
    HeaderReader(ZCTableIn& in, service_t& m) : in_(in), m_(m) {}

    int read() {
        const uint32_t pairs = in_.count(in_.mp_map(), kMaxOptions);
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
    int result() const { return too_long_ ? kTooLong : in_.code(); }

    // A key into its buffer; one that does not fit fails the message with 1.
    bool key_into(char* out, size_t size) {
        if (in_.mp_str_into(out, size)) return true;
        if (in_.ok()) too_long_ = true;
        return false;
    }

    // A value that is not kept: its bytes released, anything nested skipped.
    void drop(TypedValue& v) {
        in_.skip_contents(v);
        release_value(v);
    }

    void store_option(const char* key, TypedValue& v) {
        try {
            set_option_value(m_, key, &v);
        } catch (const std::bad_alloc&) {
            in_.fail(-96);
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
        const uint32_t pairs = in_.count(announced, kMaxNested);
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
            in_.fail(-96);
            return;
        }
        const uint32_t n = in_.count(in_.mp_array(), kMaxColumns);
        for (uint32_t i = 0; i < n && good(); ++i) read_column(*table);
        if (!good() || table->cols().column_count() == 0) return;
        delete m_.table;  // a second "Columns" replaces the first
        m_.table = table.release();
    }

    void read_column(ZCTablet& table) {
        const uint32_t pairs = in_.count(in_.mp_map(), kMaxColumnPairs);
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
            in_.fail(-1);
            return;
        }
        // A received expression is kept as the column's first text, so a
        // later write of the table does not send it again.
        if (table.add_column(name, static_cast<int>(type), static_cast<int>(length), static_cast<int>(mask),
                             expr.get(), nullptr) != 0)
            in_.fail(-96);
    }

    void read_filters() {
        const uint32_t n = in_.count(in_.mp_array(), kMaxFilters);
        for (uint32_t i = 0; i < n && good(); ++i) read_filter();
    }

    void read_filter() {
        const uint32_t pairs = in_.count(in_.mp_map(), kMaxNested);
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
            in_.fail(-96);
        }
    }

    void read_keys() {
        int8_t type = 0;
        in_.mp_ext_head(type);  // the length is not needed: the items say it all
        if (!in_.ok()) return;
        if (type != kKeysExtInt32 && type != kKeysExtInt64 && type != kKeysExtText) {
            in_.fail(-1);
            return;
        }
        clear_keys(m_);
        const uint32_t n = in_.count(in_.mp_array(), kMaxKeys);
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
            in_.fail(-96);
        }
        m_.key_kind = type == kKeysExtText ? kKeysText : kKeysInt64;
    }

    ZCTableIn& in_;
    service_t& m_;
    std::string table_;  // the last "Table" text seen
    bool too_long_ = false;
};

// One row into the table's fresh current row.
void read_row(ZCTableIn& in, ZCTablet& table, ZCRow& row) {
    int8_t type = 0;
    in.mp_ext_head(type);  // length and type are not needed: the layout says
    if (row.cell_count == 0) return;
    in.bytes(row.cells[0].data, row.cells[0].length + row.cells[0].header);
    std::vector<uint8_t> staged;
    for (uint32_t i = 1; i < row.cell_count && in.ok(); ++i) {
        const uint32_t n = in.mp_bin_head();
        if (!in.ok()) return;
        ZCRowCell cell(row, row.cells[i], table.mem());
        uint8_t* data = nullptr;
        if (n <= in.available()) {
            if (!cell.resize(n, data)) return void(in.fail(-96));
            in.bytes(data, n);
            continue;
        }
        // A length beyond what has arrived: memory grows only as the bytes
        // do, so a length the message does not back cannot claim it.
        try {
            staged.clear();
            while (staged.size() < n && in.ok()) {
                const size_t chunk = std::min<size_t>(n - staged.size(), std::max<size_t>(in.available(), 1));
                const size_t at = staged.size();
                staged.resize(at + chunk);
                in.bytes(staged.data() + at, chunk);
            }
        } catch (const std::bad_alloc&) {
            return void(in.fail(-96));
        }
        if (!in.ok()) return;
        if (!cell.resize(n, data)) return void(in.fail(-96));
        if (n) std::memcpy(data, staged.data(), n);
    }
}

}  // namespace

int read_header(ZCBuffer& buffer, service_t*& out) {
    out = nullptr;
    std::unique_ptr<service_t> m(new (std::nothrow) service_t);
    if (!m) return -96;
    ZCTableIn in(buffer);
    const int r = HeaderReader(in, *m).read();
    if (r == 0) out = m.release();
    return r;
}

int read_batch(ZCBuffer& buffer, ZCTablet& table, bool& end) {
    end = false;
    ZCTableIn in(buffer);
    const int64_t announced = in.mp_array();
    if (!in.ok()) return in.code();
    if (announced < 0) {
        end = true;  // nil: the end marker
        return 0;
    }
    const uint32_t rows = in.count(announced, kMaxBatchRows);
    for (uint32_t i = 0; i < rows && in.ok(); ++i) {
        ZCRow* row = table.append_row();
        if (!row) return -96;
        read_row(in, table, *row);
        if (!in.ok()) table.rollback();
    }
    return in.code();
}

}  // namespace zc
