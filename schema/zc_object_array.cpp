/*
 * Turns an owning list of objects into one malloc'd array of handles, releasing each object's
 * ownership into that array.
 */
#include "schema/zc_object_array.h"

#include <cstdlib>

#include "schema/zc_object_handle.h"

namespace zc_objects {

bool hand_out(ObjectList& objects, ZCObject**& out, int& count) {
    out = nullptr;
    count = 0;
    if (objects.empty()) return true;
    auto* block = static_cast<ZCObject**>(std::malloc(objects.size() * sizeof(ZCObject*)));
    if (block == nullptr) return false;
    for (size_t i = 0; i < objects.size(); ++i) block[i] = to_handle(objects[i].release());
    count = static_cast<int>(objects.size());
    // After release every unique_ptr is null, so clearing only drops empty slots and destroys no
    // object.
    objects.clear();
    out = block;
    return true;
}

}  // namespace zc_objects
