// Wires the scheme layer into the connection layer below it: the scheme
// step that `open` runs after login, and the tree lookups that routing uses
// to find a database's server. Both are plain function pointers, so the
// connection layer never includes a schema header.
#include <string_view>

#include "connection/zc_tree_lookup.h"
#include "schema/zc_loaders.h"
#include "schema/zc_node.h"

namespace {

bool describe(const ZCObjectImpl* database, ZCTreeDatabase& out) {
    if (database == nullptr) return false;
    out.id = database->id();
    out.server_id = database->server_id();
    return true;
}

bool database_by_id(const std::shared_ptr<void>& tree, int32_t id, ZCTreeDatabase& out) {
    const auto* root = static_cast<const ZCRoot*>(tree.get());
    return root != nullptr && describe(root->find_child_by_id(id), out);
}

bool database_by_name(const std::shared_ptr<void>& tree, std::string_view name,
                      ZCTreeDatabase& out) {
    const auto* root = static_cast<const ZCRoot*>(tree.get());
    return root != nullptr && describe(root->find_child_by_name(name), out);
}

}  // namespace

void zc_schema_install() {
    zc_install_scheme_step(&scheme_step);
    ZCTreeLookups lookups;
    lookups.by_id = &database_by_id;
    lookups.by_name = &database_by_name;
    zc_install_tree_lookups(lookups);
}
