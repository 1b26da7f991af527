// Groups: tables "Point" of one column, "GN" for names or "ID" for ids,
// used as key lists by the "_g" calls.
#include "api3/zc3_types.h"

namespace {

int append(ZCBaseObject* group, auto bind) {
    if (!group) return ZC_ERR_NO_OBJECT;
    if (zc2_append_row(group) != 0) return ZC_ERR_NO_MEMORY;
    bind();
    return 0;
}

}  // namespace

extern "C" {

ZC_API ZCBaseObject* zc3_create_group(int kind) {
    ZCBaseObject* group = zc2_new_table("Point");
    if (!group) return nullptr;
    if (kind == 0) zc2_add_column(group, "GN", VALUE_STRING, 0, 0, nullptr, nullptr);
    else if (kind == 1) zc2_add_column(group, "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    return group;
}

ZC_API int zc3_group_add_id(ZCBaseObject* group, int id) {
    return append(group, [&] { zc2_bind_int(group, 0, id, -1); });
}

ZC_API int zc3_group_add_name(ZCBaseObject* group, const char* name) {
    return append(group, [&] { zc2_bind_string(group, 0, name); });
}

ZC_API int zc3_group_count(ZCBaseObject* group) { return static_cast<int>(zc2_row_count(group)); }

ZC_API void zc3_free_group(ZCBaseObject* group) { zc2_free_table(group); }

}  // extern "C"
