// The installation point of the tree lookups (see zc_tree_lookup.h).
#include "connection/zc_tree_lookup.h"

#include <atomic>

namespace {

using ById = decltype(ZCTreeLookups::by_id);
using ByName = decltype(ZCTreeLookups::by_name);

// The two lookups sit in separate atomics, so a lookup that runs during an install may pair a new
// by_id with an old by_name. Each load still yields one whole pointer.
std::atomic<ById> g_by_id{nullptr};
std::atomic<ByName> g_by_name{nullptr};

}  // namespace

void zc_install_tree_lookups(const ZCTreeLookups& lookups) {
    g_by_id.store(lookups.by_id);
    g_by_name.store(lookups.by_name);
}

bool zc_tree_database_by_id(const std::shared_ptr<void>& tree, int32_t id, ZCTreeDatabase& out) {
    ById f = g_by_id.load();
    // Short-circuit order: an empty tree or an uninstalled lookup returns false before f runs,
    // leaving `out` untouched.
    return tree != nullptr && f != nullptr && f(tree, id, out);
}

bool zc_tree_database_by_name(const std::shared_ptr<void>& tree, std::string_view name,
                              ZCTreeDatabase& out) {
    ByName f = g_by_name.load();
    return tree != nullptr && f != nullptr && f(tree, name, out);
}
