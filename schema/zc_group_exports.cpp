// The group exports. No exception leaves them.
#include <new>

#include "schema/zc_group.h"
#include "zcapi4.h"

extern "C" {

ZC_API ZCGroup* zc2_new_group(void) { return new (std::nothrow) ZCGroup(); }

// A name that cannot be stored (memory) is dropped; the caller sees it in
// zc2_group_size.
ZC_API void zc2_add_group_point(ZCGroup* group, const char* name) {
    if (group == nullptr || name == nullptr) return;
    try {
        group->add(name);
    } catch (...) {
    }
}

ZC_API int zc2_group_size(ZCGroup* group) { return group == nullptr ? 0 : group->size(); }

ZC_API void zc2_free_group(ZCGroup* group) { delete group; }

}  // extern "C"
