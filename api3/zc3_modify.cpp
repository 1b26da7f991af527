// Modifications: requests made without a server, whose rows fill calls or
// a request iterator add; zc3_commit binds them to a server.
#include <cstdlib>
#include <new>
#include <string>

#include "api3/zc3_request.h"

namespace {

// A request with its action, or null (and nothing left over) when an
// option could not be set.
service_t* modification(int action, const char* key, const std::string& value) {
    service_t* request = zc3::new_request(zc3::action_name(action));
    if (!request || !key) return request;
    zc2_set_option(request, key, value.c_str());
    if (zc2_get_option_value(request, key)) return request;
    zc2_free_request(request);
    return nullptr;
}

// Makes the row layout "ID", "TM", "DS", "AV" when the request has no
// table; null when memory runs out.
ZCBaseObject* rows_of(service_t* request, const char* table_name) {
    if (ZCBaseObject* table = zc2_get_table(request)) return table;
    ZCBaseObject* table = zc2_new_table(table_name);
    if (!table) return nullptr;
    const bool made = zc2_add_column(table, "ID", VALUE_INT32, 0, 0, nullptr, nullptr) == 0 &&
                      zc2_add_column(table, "TM", VALUE_STRING, 0, 0, nullptr, nullptr) == 0 &&
                      zc2_add_column(table, "DS", VALUE_INT16, 0, 0, nullptr, nullptr) == 0 &&
                      zc2_add_column(table, "AV", VALUE_DOUBLE, 0, 0, nullptr, nullptr) == 0;
    if (!made) {
        zc2_free_table(table);
        return nullptr;
    }
    zc2_set_table(request, table);
    return zc2_get_table(request);
}

// Appends one row by position; columns the table lacks store nothing.
int fill(service_t* request, const char* table_name, int id, const char* time, int status, double value) {
    if (!request) return ZC_ERR_NO_OBJECT;
    ZCBaseObject* table = rows_of(request, table_name);
    if (!table || zc2_append_row(table) != 0) return ZC_ERR_NO_MEMORY;
    const int columns = zc2_column_count(table);
    if (columns > 0) zc2_bind_int(table, 0, id, -1);
    if (columns > 1) zc2_bind_string(table, 1, time);
    if (columns > 2) zc2_bind_int16(table, 2, status, -1);
    if (columns > 3) zc2_bind_double(table, 3, value);
    return 0;
}

}  // namespace

extern "C" {

ZC_API service_t* zc3_modify_value(void) { return zc3::new_request("Update"); }

ZC_API service_t* zc3_modify_history(void*, int action, int id) {
    try {
        return modification(action, "ext_id", std::to_string(id));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZC_API service_t* zc3_modify_history_multi(void*, int action, int time) {
    std::string text;
    if (!zc3::time_text(time, text)) return nullptr;
    return modification(action, "ext_tm", text);
}

ZC_API service_t* zc3_modify_info_ext(void*, const char* table, int action) {
    service_t* request = zc3::new_request(zc3::action_name(action));
    if (request && !zc3::attach_table(request, table ? table : "", false)) {
        zc2_free_request(request);
        return nullptr;
    }
    return request;
}

ZC_API service_t* zc3_modify_info(void* unused, int action) { return zc3_modify_info_ext(unused, "Point", action); }

ZC_API int zc3_fill_value(service_t* request, int id, int time, int status, double value) {
    std::string text;
    if (request && !zc3::time_text(time, text)) return ZC_ERR_INVALID;
    return fill(request, "Realtime", id, text.c_str(), status, value);
}

ZC_API int zc3_fill_history(service_t* request, int time, int status, double value) {
    if (!request) return ZC_ERR_NO_OBJECT;
    std::string text;
    if (!zc3::time_text(time, text)) return ZC_ERR_INVALID;
    char id[32] = {0};
    zc2_get_option(request, "ext_id", id, sizeof id);
    return fill(request, "Archive", static_cast<int>(std::strtol(id, nullptr, 10)), text.c_str(), status, value);
}

ZC_API int zc3_fill_history_multi(service_t* request, int id, int status, double value) {
    if (!request) return ZC_ERR_NO_OBJECT;
    char time[64] = {0};  // at most 63 characters
    zc2_get_option(request, "ext_tm", time, sizeof time);
    return fill(request, "Archive", id, time, status, value);
}

}  // extern "C"
