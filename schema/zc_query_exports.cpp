// The query constructors. Queries are read, written and freed with the
// zc2_object_* exports and zc2_free_object.
#include <cstring>
#include <new>

#include "schema/zc_object_handle.h"
#include "schema/zc_query.h"
#include "zcapi4.h"

extern "C" {

ZC_API ZCObject* zc2_new_query_byid(ZCClient* /*client*/, int point_id) {
    try {
        return zc_objects::to_handle(new ZCQuery(point_id));
    } catch (...) {
        return nullptr;
    }
}

// A longer name would not fit the query's name field; cutting it would name
// another point, so such a name is refused.
ZC_API ZCObject* zc2_new_query_byname(ZCClient* /*client*/, const char* point_name) {
    if (point_name == nullptr) return nullptr;
    const size_t length = strnlen(point_name, ZCQuery::kMaxNameLength + 1);
    if (length > ZCQuery::kMaxNameLength) return nullptr;
    try {
        return zc_objects::to_handle(new ZCQuery(std::string_view(point_name, length)));
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
