// Result iterators: moving over the response rows and reading columns by
// name.
#include <cstdint>
#include <cstring>

#include "api3/zc3_types.h"

namespace {

constexpr int kMissing = ZC_ERR_NO_OBJECT;

// Requested names are upper-cased (ASCII letters only) and compared byte
// for byte with each response column in order: a column with lower-case
// letters in its name can never be read.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const char* wanted, const char* have) {
    for (; *wanted && *have; ++wanted, ++have)
        if (upper(*wanted) != *have) return false;
    return *wanted == *have;
}

int find_column(const ZC3Iterator& it, const char* name) {
    for (uint32_t i = 0; i < it.column_count; ++i) {
        const char* have = zc2_column_name(it.table, static_cast<int>(i));
        if (have && same_name(name, have)) return static_cast<int>(i);
    }
    return -1;
}

// After the rows are used up the table keeps its last row current until a
// further move leaves none.
bool has_row(const ZC3Iterator* it) {
    return it && it->kind == ZC3Iterator::kResult && it->row_count > 0 && it->current_row <= it->row_count;
}

int readable(const ZC3Iterator* it, const char* name) { return has_row(it) && name ? find_column(*it, name) : -1; }

}  // namespace

extern "C" {

ZC_API int zc3_iterator_next(ZC3Iterator* it) {
    if (!it) return kMissing;
    if (it->kind == ZC3Iterator::kRequest) return zc3::request_next(*it);
    if (it->row_count == 0) return 1;
    if (it->current_row > it->row_count) return 1;
    ++it->current_row;
    if (it->current_row == it->row_count) return 1;
    if (it->current_row > it->row_count) {
        zc2_set_rowid(it->table, -1);
        return 1;
    }
    zc2_set_rowid(it->table, it->current_row);
    return 0;
}

ZC_API int zc3_iterator_get_int(ZC3Iterator* it, const char* name, int* value) {
    const int c = value ? readable(it, name) : -1;
    if (c < 0) return kMissing;
    *value = static_cast<int>(zc2_column_int(it->table, c));
    return 0;
}

ZC_API int zc3_iterator_get_double(ZC3Iterator* it, const char* name, double* value) {
    const int c = value ? readable(it, name) : -1;
    if (c < 0) return kMissing;
    *value = zc2_column_double(it->table, c);
    return 0;
}

// An absent value has no text: -10, so it is not mistaken for an empty one.
ZC_API int zc3_iterator_get_string(ZC3Iterator* it, const char* name, char* buffer, int length) {
    const int c = buffer ? readable(it, name) : -1;
    if (c < 0 || zc2_column_null(it->table, c)) return kMissing;
    const char* text = zc2_column_string(it->table, c);
    if (!text) return kMissing;
    const size_t n = std::strlen(text);
    if (length <= 0 || n + 1 > static_cast<size_t>(length)) return kMissing;
    std::memcpy(buffer, text, n + 1);
    return 0;
}

ZC_API int zc3_iterator_get_id(ZC3Iterator* it, int* value) { return zc3_iterator_get_int(it, "ID", value); }

ZC_API int zc3_iterator_get_name(ZC3Iterator* it, char* buffer, int length) {
    return zc3_iterator_get_string(it, "GN", buffer, length);
}

ZC_API int zc3_iterator_get_statistic(ZC3Iterator* it, ZC3Statistic* s) {
    if (!s || !has_row(it)) return kMissing;
    auto real = [&](const char* name, double& out) {
        const int c = find_column(*it, name);
        if (c >= 0) out = zc2_column_double(it->table, c);
    };
    // Times are truncated toward zero; a value beyond 32 bits saturates
    // rather than overflow.
    auto whole = [&](const char* name, int& out) {
        const int c = find_column(*it, name);
        if (c < 0) return;
        double t = zc2_column_double(it->table, c);
        if (!(t == t)) t = 0;
        out = t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? INT32_MIN : static_cast<int>(t);
    };
    real("MINTIME", s->time);
    real("MAXV", s->max_value);
    whole("MAXTIME", s->max_time);
    real("MINV", s->min_value);
    whole("MINTIME", s->min_time);
    real("AVGV", s->average);
    return 0;
}

ZC_API int zc3_iterator_error(ZC3Iterator* it) {
    if (!it) return kMissing;
    int code = 0;
    if (zc3_iterator_get_int(it, "EC", &code) != 0) return 0;
    return code;
}

}  // extern "C"
