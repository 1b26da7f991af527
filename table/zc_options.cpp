// Options of a message and the fields that mirror them.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "table/zc_service.h"
#include "table/zc_value_text.h"

namespace zc {
namespace {

enum class Mirror { None, Serv, Table, Action, Option, Orde, Limit, Error, Key, Reqid, Errno, Async };

// The first four bytes of a key choose the mirror ("Key" exactly).
Mirror mirror_of(const char* key) {
    if (!key) return Mirror::None;
    const std::string_view k(key);
    // "Key" must match exactly, while other keys match on their first four characters. "Table" and
    // "Tables" both map to the table name, "Error" maps to Error and "Errno" maps to Errno.
    if (k == "Key") return Mirror::Key;
    const std::string_view head = k.substr(0, 4);
    static const struct {
        const char* prefix;
        Mirror mirror;
    } table[] = {{"Serv", Mirror::Serv},   {"Tabl", Mirror::Table},  {"Acti", Mirror::Action},
                 {"Opti", Mirror::Option}, {"Orde", Mirror::Orde},   {"Limi", Mirror::Limit},
                 {"Erro", Mirror::Error},  {"Reqi", Mirror::Reqid},  {"Errn", Mirror::Errno},
                 {"Asyn", Mirror::Async}};
    for (const auto& e : table)
        if (head == e.prefix) return e.mirror;
    return Mirror::None;
}

std::string* text_mirror(service_t& m, Mirror which) {
    switch (which) {
    case Mirror::Serv: return &m.serv;
    case Mirror::Table: return &m.table_name;
    case Mirror::Action: return &m.action;
    case Mirror::Option: return &m.option;
    case Mirror::Orde: return &m.orde;
    case Mirror::Limit: return &m.limit;
    case Mirror::Error: return &m.error;
    case Mirror::Key: return &m.key_name;
    default: return nullptr;
    }
}

void set_number_mirror(service_t& m, Mirror which, int64_t v) {
    // Only the low 32 bits are kept: 0x100000005 becomes 5, and 0xFFFFFFFF becomes -1 for errnum
    // and async.
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (which == Mirror::Reqid) m.reqid = static_cast<uint32_t>(v);
    else if (which == Mirror::Errno) m.errnum = low;
    else if (which == Mirror::Async) m.async = low;
}

bool is_number_mirror(Mirror which) {
    return which == Mirror::Reqid || which == Mirror::Errno || which == Mirror::Async;
}

void remove_option(service_t& m, const char* key) {
    const auto it = m.options.find(key);
    if (it == m.options.end()) return;
    // The bytes are freed before the entry is erased; the erase drops the only pointer to them.
    free_option_bytes(it->second);
    m.options.erase(it);
}

// Adds a value the caller built; its bytes pass to the message.
void put_option(service_t& m, const char* key, const TypedValue& v) {
    try {
        // emplace leaves an existing entry in place, so callers remove the key first. On failure
        // the caller's bytes are freed before the exception is passed on.
        m.options.emplace(key, v);
    } catch (...) {
        TypedValue lost = v;
        free_option_bytes(lost);
        throw;
    }
}

// A copy of a value's bytes (codes above 8 with a length), for the message
// to own. Arrays and maps carry a count, not bytes: they are kept without
// payload rather than copied from a pointer they do not have.
TypedValue copy_value(const TypedValue& v) {
    TypedValue c = v;
    c.flags = 0;
    // Types up to VALUE_DATETIME are copied whole, including their payload. Only the flags are
    // cleared.
    if (v.type <= VALUE_DATETIME) return c;
    c.payload.bytes = nullptr;
    if (v.type > VALUE_VARIANT || v.length <= 0 || !v.payload.bytes) return c;
    const auto n = static_cast<size_t>(v.length);
    void* bytes = std::malloc(n + 1);
    if (!bytes) throw std::bad_alloc();
    std::memcpy(bytes, v.payload.bytes, n);
    static_cast<char*>(bytes)[n] = 0;
    c.payload.bytes = bytes;
    return c;
}

}  // namespace

void free_option_bytes(TypedValue& v) {
    // Only types that carry bytes are freed, but the pointer is set to null for every type.
    if (v.type > VALUE_DATETIME && v.type <= VALUE_VARIANT) std::free(v.payload.bytes);
    v.payload.bytes = nullptr;
}

int check_option_text(service_t& m, const char* key, const char* text) {
    const Mirror which = mirror_of(key);
    if (std::string* t = text_mirror(m, which)) {
        // A null text leaves the mirror empty.
        t->clear();
        if (text) t->assign(text);
        return 0;
    }
    if (is_number_mirror(which)) {
        // The number is parsed in decimal, and text that does not parse becomes 0.
        set_number_mirror(m, which, text ? std::strtoll(text, nullptr, 10) : 0);
        return 0;
    }
    // Unmirrored keys return 1 when text is given and 0 when the text is null.
    return text ? 1 : 0;
}

int check_option_int(service_t& m, const char* key, int64_t value) {
    const Mirror which = mirror_of(key);
    // A text-mirrored key returns 1 and its mirror is not updated.
    if (!is_number_mirror(which)) return 1;
    set_number_mirror(m, which, value);
    return 0;
}

int set_option_text(service_t& m, const char* key, const char* text) {
    remove_option(m, key);
    // A null text removes the option and leaves the mirror empty.
    if (text) {
        const size_t n = std::strlen(text);
        char* copy = static_cast<char*>(std::malloc(n + 1));
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, text, n + 1);
        TypedValue v{};
        v.type = VALUE_STRING;
        // The stored length is capped at INT32_MAX.
        v.length = static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
        v.payload.bytes = copy;
        put_option(m, key, v);
    }
    return check_option_text(m, key, text);
}

void set_option_int(service_t& m, const char* key, int64_t value) {
    remove_option(m, key);
    TypedValue v{};
    // The type is chosen by range: 3000000000 is stored as VALUE_INT64.
    v.type = (value >= INT32_MIN && value <= INT32_MAX) ? VALUE_INT32 : VALUE_INT64;
    v.payload.integer = value;
    put_option(m, key, v);
    check_option_int(m, key, value);
}

void set_option_value(service_t& m, const char* key, const TypedValue* value) {
    if (!value) return;
    if (value->type == VALUE_NULL) {
        remove_option(m, key);
        const Mirror which = mirror_of(key);
        if (std::string* t = text_mirror(m, which)) t->clear();
        // For a key without a numeric mirror, this call changes nothing.
        set_number_mirror(m, which, 0);
        return;
    }
    if (value->type <= VALUE_INT64) return set_option_int(m, key, value->payload.integer);
    if (value->type == VALUE_STRING) {
        const char* text = value->payload.bytes ? static_cast<const char*>(value->payload.bytes) : "";
        set_option_text(m, key, text);
        return;
    }
    // The copy is made before the map is touched, so a failed malloc leaves the old option as it
    // was. Values of these types do not update the mirrors.
    TypedValue copy = copy_value(*value);
    const auto it = m.options.find(key);
    if (it != m.options.end()) {
        free_option_bytes(it->second);
        it->second = copy;
        return;
    }
    put_option(m, key, copy);
}

const TypedValue* find_option(const service_t& m, const char* key) {
    // A null key returns null.
    if (!key) return nullptr;
    const auto it = m.options.find(key);
    return it == m.options.end() ? nullptr : &it->second;
}

}  // namespace zc
