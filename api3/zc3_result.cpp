// Results: a prepared request bound to a server, and the exchange that
// turns it into a result iterator.
#include <new>

#include "api3/zc3_types.h"

ZC3Result::~ZC3Result() { zc2_free_request(request); }

ZC3Iterator::~ZC3Iterator() { zc2_free_response(response); }

namespace zc3 {

ZC3Result* make_result(ZCClient* server, service_t* request) {
    if (!request) return nullptr;
    auto* result = new (std::nothrow) ZC3Result;
    if (!result) {
        zc2_free_request(request);
        return nullptr;
    }
    result->server = server;
    result->request = request;
    return result;
}

}  // namespace zc3

extern "C" {

ZC_API ZC3Result* zc3_commit(ZCClient* server, service_t* request) {
    // Ownership passes even without a server (such a result never
    // iterates), so the caller's rule is the same on every path.
    return zc3::make_result(server, request);
}

ZC_API void zc3_free_result(ZC3Result* result) { delete result; }

ZC_API ZC3Iterator* zc3_result_iterator(ZC3Result* result) {
    if (!result) return nullptr;
    service_t* response = nullptr;
    if (zc3::exchange(result->server, result->request, response) != 0) return nullptr;
    // A failed batch keeps the rows read before it; the connection has been
    // abandoned, so the next exchange starts afresh.
    zc3::read_rows(result->server, *response);
    auto* it = new (std::nothrow) ZC3Iterator;
    if (!it) {
        zc2_free_response(response);
        return nullptr;
    }
    it->kind = ZC3Iterator::kResult;
    it->response = response;
    it->table = zc2_get_table(response);
    if (it->table) {
        const int64_t rows = zc2_row_count(it->table);
        it->row_count = rows > 0 ? static_cast<uint32_t>(rows) : 0;
        it->column_count = static_cast<uint32_t>(zc2_column_count(it->table));
    }
    if (it->row_count > 0) zc2_set_rowid(it->table, 0);
    return it;
}

ZC_API ZC3Iterator* zc3_request_iterator(service_t* request) {
    if (!request) return nullptr;
    auto* it = new (std::nothrow) ZC3Iterator;
    if (it) it->request = request;
    return it;
}

// A request iterator's storage goes too; its request stays the caller's.
ZC_API void zc3_free_iterator(ZC3Iterator* iterator) { delete iterator; }

ZC_API int zc3_result_error(void* handle) { return handle ? 0 : ZC_ERR_NO_OBJECT; }
ZC_API int zc3_iterator_separator(void* handle) { return zc3_result_error(handle); }
ZC_API int zc3_result_count(void*) { return 0; }
ZC_API int zc3_error_message(void*) { return 0; }
ZC_API int zc3_iterator_set_template(void*) { return 0; }
ZC_API void zc3_free_request(void*) {}

}  // extern "C"
