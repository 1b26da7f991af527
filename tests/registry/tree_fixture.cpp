/*
 * Gives a scripted connection the test plant's scheme before a test starts, so tree and routing
 * tests only script tree messages. The constructor runs load_scheme through the registry entry for
 * the connection's host and port and records how many messages that took. tree_requests then drops
 * exactly those messages. give_empty_root sets up the root that load_tree would build, so single
 * loaders can be called on their own.
 */
#include "tree_fixture.h"

#include <gtest/gtest.h>

#include "schema/zc_loaders.h"
#include "schema/zc_scheme_registry.h"
#include "schema/zc_shared_ref.h"

namespace registry_test {

TreeConnection::TreeConnection(bool with_database, bool with_server, bool with_link) {
    // The scheme reply is the only reply queued so far, so load_scheme below consumes it.
    reply(scheme_reply(kVersion, kVersion, "UTF-8",
                       plant_classes(with_database, with_server, with_link)));
    ZCRegistryEntry& entry = registry_entry(connection->host, connection->port);
    EXPECT_EQ(load_scheme(entry, *connection), 0);
    // load_scheme fills the registry entry; the connection only refers to the scheme once it is
    // copied from there.
    connection->scheme = registry_scheme(entry).scheme;
    // Every message written so far belongs to the scheme load.
    scheme_messages = requests().size();
}

std::vector<Bytes> TreeConnection::tree_requests() const {
    std::vector<Bytes> all = requests();
    // Relies on requests() never shrinking below the count taken in the constructor.
    return std::vector<Bytes>(all.begin() + long(scheme_messages), all.end());
}

std::shared_ptr<ZCRoot> TreeConnection::root() const {
    return shared_ref_as<ZCRoot>(connection->tree);
}

std::shared_ptr<ZCScheme> TreeConnection::scheme() const {
    return shared_ref_as<ZCScheme>(connection->scheme);
}

void TreeConnection::give_empty_root() {
    // The root uses the scheme's kind-0 class and id -2, the same as the root load_tree builds;
    // the TreeLoad tests check that id.
    auto root = std::make_shared<ZCRoot>(scheme()->class_of_kind(0));
    root->set_id(-2);
    connection->tree = root;
}

}  // namespace registry_test
