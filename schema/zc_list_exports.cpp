// zc2_free_list: releases an object array handed out by the object exports
// (a malloc block of pointers) together with its objects.
#include <cstdlib>

#include "schema/zc_object_handle.h"
#include "zcapi4.h"

extern "C" {

// A count of 0 frees nothing, not even the array: such an array was never
// handed out (the exports give null for empty lists). A negative count
// destroys no object and frees the array only.
ZC_API void zc2_free_list(int count, ZCObject** objects) {
    if (count == 0 || objects == nullptr) return;
    for (int i = 0; i < count; ++i) delete zc_objects::from_handle(objects[i]);
    std::free(objects);
}

}  // extern "C"
