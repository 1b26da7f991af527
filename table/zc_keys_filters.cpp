// Keys and filters of a message, and the message's own lifetime.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "table/zc_service.h"

service_t::~service_t() {
    // The message owns its keys, its filters, the bytes of every option and the attached table,
    // and frees them all here.
    zc::clear_keys(*this);
    zc::clear_filters(*this);
    for (auto& [key, value] : options) zc::free_option_bytes(value);
    delete table;
}

namespace zc {
namespace {

// Copies exactly n bytes and adds a terminator, so the text does not need to be terminated within
// n. Returns null when malloc fails.
char* copy_text(const char* text, size_t n) {
    auto* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) return nullptr;
    std::memcpy(out, text, n);
    out[n] = 0;
    return out;
}

// A filter operator's code is its position in this array: "in" is 6 and "regexp" is 10.
const char* const kOperators[] = {"=", "!=", ">", "<", ">=", "<=", "in", "not in", "like", "not like", "regexp"};

}  // namespace

uint32_t msgpack_string_size(size_t n) {
    // This is the MessagePack string header size: fixstr below 32 bytes, then str8, str16 and
    // str32. A 40-byte key counts as 42 bytes.
    const size_t head = n < 32 ? 1 : (n < 256 ? 2 : (n < 65536 ? 3 : 5));
    return static_cast<uint32_t>(n + head);
}

void clear_keys(service_t& m) {
    for (char* t : m.text_keys) std::free(t);
    m.text_keys.clear();
    m.int_keys.clear();
    m.text_key_size = 0;
    m.key_kind = kKeysNone;
}

void set_key_name(service_t& m, const char* key_name) {
    // An empty name leaves the options alone. A non-empty name also becomes the "Key" option,
    // whose mirror writes key_name back.
    m.key_name = key_name ? key_name : "";
    if (!m.key_name.empty()) set_option_text(m, "Key", key_name);
}

void set_int_keys(service_t& m, const int64_t* keys, size_t count) {
    clear_keys(m);
    m.int_keys.assign(keys, keys + count);
    // An empty list is still of kind Int32. A single key outside the int32 range switches the
    // whole list to Int64.
    m.key_kind = kKeysInt32;
    for (int64_t k : m.int_keys)
        if (k < INT32_MIN || k > INT32_MAX) m.key_kind = kKeysInt64;
}

bool add_text_key(service_t& m, const char* text, size_t length) {
    // Room is reserved first so that push_back cannot throw after the copy exists, which would
    // leak it. A null text is stored as an empty string and counts as 1 byte.
    m.text_keys.reserve(m.text_keys.size() + 1);
    char* copy = copy_text(text ? text : "", text ? length : 0);
    if (!copy) return false;
    m.text_keys.push_back(copy);
    m.text_key_size += msgpack_string_size(text ? length : 0);
    m.key_kind = kKeysText;
    return true;
}

bool add_filter(service_t& m, const char* name, int op, const char* value, int relation) {
    if (!name || !value) return false;
    // The reserve comes before the copies so that push_back cannot throw and leak them.
    m.filters.reserve(m.filters.size() + 1);
    // A text that cannot be copied stays null; the filter is still added.
    filter_t f{copy_text(name, std::strlen(name)), copy_text(value, std::strlen(value)), static_cast<int8_t>(op),
               static_cast<int8_t>(relation)};
    m.filters.push_back(f);
    return true;
}

void clear_filters(service_t& m) {
    for (filter_t& f : m.filters) {
        std::free(f.name);
        std::free(f.value);
    }
    m.filters.clear();
}

int filter_operator_code(const char* text) {
    if (!text) return -1;
    for (size_t i = 0; i < std::size(kOperators); ++i)
        if (strcasecmp(text, kOperators[i]) == 0) return static_cast<int>(i);
    return -1;
}

int filter_relation_code(const char* text) {
    if (!text) return -1;
    if (strcasecmp(text, "AND") == 0) return 0;
    if (strcasecmp(text, "OR") == 0) return 1;
    return -1;
}

const char* filter_operator_text(int code) {
    // Turns a code back into the operator's lower-case text, or null when the code is out of
    // range.
    return code >= 0 && static_cast<size_t>(code) < std::size(kOperators) ? kOperators[code] : nullptr;
}

void attach_table(service_t& m, ZCTablet* table) {
    // Null detaches: the caller takes the table back. Another table replaces
    // (and frees) the one attached before.
    if (table && table != m.table) delete m.table;
    m.table = table;
    // The "Table" option is set only when the table has a non-empty name.
    if (table && table->cols().name()[0]) set_option_text(m, "Table", table->cols().name());
}

}  // namespace zc
