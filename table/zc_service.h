// service_t: one record for table requests and responses. Options are an
// ordered map (byte-wise keys, the order on the wire); a few of them are
// mirrored into fixed fields so services read the request id, the action or
// the error number without searching. Keys are integers or texts; filters
// are name-operator-value conditions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "table/zc_tablet.h"
#include "zcapi4.h"

struct service_t {
    uint32_t reqid = 0;      // "Reqi..."
    std::string serv;        // "Serv..."
    std::string table_name;  // "Tabl..."
    std::string action;      // "Acti..."
    std::string option;      // "Opti..."
    std::string orde;        // "Orde..."
    std::string limit;       // "Limi..."
    std::string error;       // "Erro..." (not "Errno")
    int32_t errnum = 0;      // "Errn..."
    int32_t async = 0;       // "Asyn..."
    int32_t wall = 0;        // received through a gateway as one byte
    zc::ZCTablet* table = nullptr;
    std::string key_name;    // exactly "Key"
    int32_t key_kind = 0;    // 0 none, 4 int32 keys, 5 int64 keys, 9 text keys
    std::vector<int64_t> int_keys;
    std::vector<char*> text_keys;  // malloc blocks
    std::vector<filter_t> filters; // texts are malloc blocks
    std::map<std::string, TypedValue> options;
    uint32_t text_key_size = 0;    // MessagePack size of the text keys

    service_t() = default;
    ~service_t();
    service_t(const service_t&) = delete;
    service_t& operator=(const service_t&) = delete;
};

namespace zc {

enum : int32_t { kKeysNone = 0, kKeysInt32 = 4, kKeysInt64 = 5, kKeysText = 9 };

// Options (the rules of the exported option calls; these may throw
// std::bad_alloc, the exports catch it).
int set_option_text(service_t& m, const char* key, const char* text);
void set_option_int(service_t& m, const char* key, int64_t value);
void set_option_value(service_t& m, const char* key, const TypedValue* value);
int check_option_text(service_t& m, const char* key, const char* text);
int check_option_int(service_t& m, const char* key, int64_t value);
const TypedValue* find_option(const service_t& m, const char* key);
// Releases an option value's bytes (codes above 8).
void free_option_bytes(TypedValue& v);

// Keys.
uint32_t msgpack_string_size(size_t length);
void clear_keys(service_t& m);
void set_key_name(service_t& m, const char* key_name);
void set_int_keys(service_t& m, const int64_t* keys, size_t count);
// Appends one text key (copied); false when memory runs out.
bool add_text_key(service_t& m, const char* text, size_t length);

// Filters.
bool add_filter(service_t& m, const char* name, int op, const char* value, int relation);
void clear_filters(service_t& m);
// Operator code of a text ("=", "!=", ..., "not like", "regexp"), letter
// case ignored, or -1; relation code of "AND" / "OR", or -1.
int filter_operator_code(const char* text);
int filter_relation_code(const char* text);
const char* filter_operator_text(int code);

// Attaches a table (the message owns it); see zc2_set_table.
void attach_table(service_t& m, ZCTablet* table);

}  // namespace zc
