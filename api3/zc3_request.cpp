/*
 * Shared builders for the api3 requests. new_request starts each request with "Reqid" and
 * "Action". attach_table, the key setters and the option setters then add to it, and result_of
 * either hands the finished request to make_result or frees it. A setter counts as successful only
 * when the value can be read back from the request. On failure the builders return false and leave
 * freeing the request to the caller.
 */
#include "api3/zc3_request.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>
#include <vector>

#include "api3/zc3_types.h"

namespace zc3 {
namespace {


// zc2_set_option's result tells mirrored keys from others, not success:
// the option being there afterwards does.
bool set_text(service_t* request, const char* key, const char* text) {
    zc2_set_option(request, key, text);
    return zc2_get_option_value(request, key) != nullptr;
}

}  // namespace

// "Reqid" is always "1". On failure the request is freed here, so callers get either a complete
// request or null.
service_t* new_request(const char* action) {
    service_t* request = zc2_new_request();
    if (!request) return nullptr;
    if (!set_text(request, "Reqid", "1") || !set_text(request, "Action", action)) {
        zc2_free_request(request);
        return nullptr;
    }
    return request;
}

bool attach_table(service_t* request, const char* name, bool all_columns) {
    ZCBaseObject* table = zc2_new_table(name);
    if (!table) return false;
    // A "*" column of type VALUE_NULL asks for all columns. If adding it fails, the new table is
    // freed before returning.
    if (all_columns && zc2_add_column(table, "*", VALUE_NULL, 0, 0, nullptr, nullptr) != 0) {
        zc2_free_table(table);
        return false;
    }
    zc2_set_table(request, table);
    // Success means the request now holds this very table.
    return zc2_get_table(request) == table;
}

// Null ids or a count of zero or below set nothing and succeed. Otherwise the ids are widened to
// int64, and success means the request reports exactly count indices.
bool set_id_keys(service_t* request, const int* ids, int count) {
    if (!ids || count <= 0) return true;
    try {
        std::vector<int64_t> keys(ids, ids + count);
        zc2_set_indices(request, nullptr, count, keys.data());
    } catch (const std::bad_alloc&) {
        return false;
    }
    int64_t* ints = nullptr;
    char** texts = nullptr;
    return zc2_get_indices(request, &ints, &texts) == count;
}

bool set_group_keys(service_t* request, ZCBaseObject* group) {
    const int64_t rows = zc2_row_count(group);
    try {
        // Texts read from a table live in its scratch memory: each is copied
        // before the next row is read.
        std::vector<std::string> names;
        for (int64_t r = 0; r < rows; ++r) {
            zc2_set_rowid(group, r);
            if (zc2_column_null(group, 0)) continue;
            const char* text = zc2_column_string(group, 0);
            if (text) names.emplace_back(text);
        }
        std::vector<const char*> keys;
        for (const std::string& n : names) keys.push_back(n.c_str());
        // A group with rows but no non-null names sets nothing and still succeeds.
        if (keys.empty()) return true;
        zc2_set_indices_string(request, nullptr, static_cast<int>(keys.size()), keys.data());
        int64_t* ints = nullptr;
        char** texts = nullptr;
        return zc2_get_indices(request, &ints, &texts) == static_cast<int>(keys.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Writes "YYYY-MM-DD HH:MM:SS" in the host's local time zone. It returns false when the
// conversion, the formatting or the allocation fails, and out is changed only on success.
bool time_text(int time, std::string& out) {
    const std::time_t t = time;
    std::tm local{};
    if (!localtime_r(&t, &local)) return false;
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    if (n == 0) return false;
    try {
        out.assign(text, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool set_time_option(service_t* request, const char* key, int time) {
    std::string text;
    return time_text(time, text) && set_text(request, key, text.c_str());
}

bool set_decimal_option(service_t* request, const char* key, int value) {
    char text[16];
    // 16 bytes hold any int, since "-2147483648" is 11 characters plus the terminator.
    std::snprintf(text, sizeof text, "%d", value);
    return set_text(request, key, text);
}

// Codes 0, 1 and 2 are the only ones with names; every other code gives an empty action.
const char* action_name(int code) {
    switch (code) {
        case 0: return "Update";
        case 1: return "Insert";
        case 2: return "Delete";
        default: return "";
    }
}

// Takes ownership of the request: it goes to make_result when built and is freed otherwise. A null
// request gives null.
ZC3Result* result_of(ZCClient* server, service_t* request, bool built) {
    if (!request) return nullptr;
    if (!built) {
        zc2_free_request(request);
        return nullptr;
    }
    return make_result(server, request);
}

}  // namespace zc3
