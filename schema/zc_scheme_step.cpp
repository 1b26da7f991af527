// The scheme step: the registry's scheme for the connection's address
// (loaded by the first connection that needs it), then the connection's own
// object tree.
#include <mutex>

#include "schema/zc_loaders.h"
#include "schema/zc_scheme_registry.h"

int scheme_step(ZCConnection& connection) {
    ZCRegistryEntry& entry = registry_entry(connection.host, connection.port);
    if (!connection.is_gateway()) {
        int rc = load_scheme(entry, connection);
        if (rc != 0) {
            connection.state = ZCConnection::kBroken;
            return rc;
        }
    }
    // Copied under the entry lock, which is released before the tree lock
    // is taken.
    ZCRegistryScheme taken = registry_scheme(entry);
    std::lock_guard<std::recursive_mutex> hold(connection.tree_lock);
    connection.server_version = taken.server_version;
    // The tree is laid out by the scheme's classes: it goes before the
    // scheme it was built on can.
    if (connection.scheme != taken.scheme) connection.tree.reset();
    connection.scheme = taken.scheme;
    int rc = connection.is_gateway() ? 0 : load_tree(connection);
    connection.state = rc == 0 ? ZCConnection::kReady : ZCConnection::kBroken;
    return rc;
}
