// zc2_get_database: the databases of the cluster as the primary
// connection's tree holds them; nothing is sent.
#include <mutex>

#include "connection/zc_client.h"
#include "schema/zc_object_array.h"
#include "schema/zc_resolve_name.h"
#include "zcapi4.h"

namespace {

// count is zeroed first, so every error return and the empty tree leave a count of 0; objects is
// written only by hand_out.
int get_database(ZCClient& client, int& count, ZCObject**& objects) {
    count = 0;
    ZCConnection* primary = client.primary.get();
    // A client with no primary connection, or one that is not ready, gets ZC_ERR_NOT_CONNECTED
    // before any tree is looked up.
    if (primary == nullptr || !primary->ready()) return ZC_ERR_NOT_CONNECTED;
    std::shared_ptr<ZCRoot> tree = zc_objects::tree_of(*primary);
    if (!tree) return ZC_ERR_NOT_AVAILABLE;
    if (tree->child_count() == 0) return ZC_OK;  // objects out untouched
    std::vector<ZCObjectImpl*> children;
    {
        std::lock_guard<std::recursive_mutex> lock(primary->tree_lock);
        tree->list_children(children, true);
    }
    zc_objects::ObjectList copies;
    copies.reserve(children.size());
    // Each child is duplicated, so the caller owns the handed-out objects and releases them with
    // zc2_free_list.
    for (const ZCObjectImpl* child : children) copies.push_back(child->duplicate());
    return zc_objects::hand_out(copies, objects, count) ? ZC_OK : ZC_ERR_NO_MEMORY;
}

}  // namespace

extern "C" {

ZC_API int zc2_get_database(ZCClient* client, int* count, ZCObject*** objects) {
    // Null arguments are refused before anything is written, so count keeps whatever the caller
    // had in it.
    if (client == nullptr || count == nullptr || objects == nullptr) return ZC_ERR_INVALID;
    try {
        return get_database(*client, *count, *objects);
    } catch (...) {  // std::bad_alloc while copying
        *count = 0;
        return ZC_ERR_NO_MEMORY;
    }
}

}  // extern "C"
