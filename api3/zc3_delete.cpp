// Deletes: point definitions as a prepared request, history at once.
#include "api3/zc3_request.h"
#include "api3/zc3_types.h"

namespace {

// Builds a "Delete" request on the given table. It returns null when the request cannot be made or
// when "Table" cannot be read back afterwards; in that case the half-built request is freed here
// and not by the caller.
service_t* delete_request(const char* table) {
    service_t* request = zc3::new_request("Delete");
    if (!request) return nullptr;
    zc2_set_option(request, "Table", table);
    if (zc2_get_option_value(request, "Table")) return request;
    zc2_free_request(request);
    return nullptr;
}

}  // namespace

extern "C" {

ZC_API ZC3Result* zc3_delete_info(ZCClient* server, const int* ids, int count) {
    service_t* request = delete_request("Point");
    // When the request is null, the && stops before set_id_keys. result_of then returns null, and
    // it frees a request whose keys failed.
    return zc3::result_of(server, request, request && zc3::set_id_keys(request, ids, count));
}

ZC_API ZC3Result* zc3_delete_info_g(ZCClient* server, ZCBaseObject* group) {
    service_t* request = delete_request("Point");
    return zc3::result_of(server, request, request && zc3::set_group_keys(request, group));
}

// Unlike the info deletes, this one sends at once on the server's connection. It returns 0,
// ZC_ERR_NO_MEMORY when building fails, the exchange's code, or the response's errno when the
// response carries no table.
ZC_API int zc3_delete_history(ZCClient* server, int id, int begin, int end) {
    if (!server) return ZC_ERR_INVALID;
    service_t* request = delete_request("Archive");
    if (!request) return ZC_ERR_NO_MEMORY;
    // The single id is passed as a key array of one element, and any option that fails is reported
    // as ZC_ERR_NO_MEMORY.
    int rc = zc3::set_time_option(request, "begin", begin) && zc3::set_time_option(request, "end", end) &&
                     zc3::set_id_keys(request, &id, 1)
                 ? 0
                 : ZC_ERR_NO_MEMORY;
    // This stays null when building or the exchange fails, so the cleanup below runs the same on
    // every path.
    service_t* response = nullptr;
    if (rc == 0) rc = zc3::exchange(server, request, response);
    if (rc == 0) rc = zc2_get_table(response) ? zc3::read_rows(server, *response) : zc2_get_errno(response);
    zc2_free_response(response);
    zc2_free_request(request);
    return rc;
}

}  // extern "C"
