// Object arrays handed to the application: a malloc block of pointers that
// zc2_free_list releases, null when it holds nothing.
#pragma once

#include <memory>
#include <vector>

#include "schema/zc_object.h"

struct ZCObject;

namespace zc_objects {

using ObjectList = std::vector<std::unique_ptr<ZCObjectImpl>>;

// Moves the objects into a new block (`out` null and `count` 0 for an empty
// list). False when the block could not be had: the objects stay in the list.
bool hand_out(ObjectList& objects, ZCObject**& out, int& count);

}  // namespace zc_objects
