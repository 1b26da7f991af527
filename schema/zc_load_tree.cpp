// The connection's object tree: a root whose children are the databases of
// every server of the cluster, each holding its nodes. Points are not part
// of the tree.
#include <memory>
#include <vector>

#include "schema/zc_loader_frame.h"
#include "schema/zc_loaders.h"
#include "schema/zc_node.h"
#include "schema/zc_scheme.h"
#include "schema/zc_shared_ref.h"

namespace {

constexpr int32_t kRootId = -2;

// Databases of each server, then nodes of each database; stops at the first
// failure (after its line). True when everything loaded.
bool load_servers(ZCConnection& connection, const std::vector<int32_t>& server_ids) {
    std::vector<int32_t> database_ids;
    for (int32_t server_id : server_ids) {
        database_ids.clear();
        if (load_databases(connection, server_id, database_ids) != 0) {
            loader_message("load database error");
            return false;
        }
        for (int32_t database_id : database_ids) {
            if (load_nodes(connection, database_id) != 0) {
                loader_message("load node error");
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int load_tree(ZCConnection& connection) {
    connection.tree.reset();
    auto scheme = shared_ref_as<ZCScheme>(connection.scheme);
    const ZCClass* root_class = scheme ? scheme->class_of_kind(kKindRoot) : nullptr;
    if (root_class == nullptr) {
        loader_message("load server error");
        return 1;
    }
    auto root = std::make_shared<ZCRoot>(root_class);
    root->set_id(kRootId);
    root->set_string("PN", ".");
    connection.tree = root;
    int rc = load_server_list(connection, connection.server_version);
    if (rc != 0) {
        connection.tree.reset();
        return rc;
    }
    std::vector<int32_t> server_ids;
    for (const ZCServerEntry& server : connection.servers) server_ids.push_back(server.id);
    if (!load_servers(connection, server_ids)) {
        loader_message("load server error");
        connection.tree.reset();
        return 1;
    }
    return 0;
}
