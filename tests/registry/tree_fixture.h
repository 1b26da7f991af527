// A scripted connection that already holds the test plant's scheme, for
// the tree loaders and routing lookups.
#pragma once

#include <memory>

#include "loader_fixture.h"
#include "schema/zc_node.h"
#include "schema/zc_scheme.h"

namespace registry_test {

struct TreeConnection : ScriptedConnection {
    // Loads the plant's scheme through the scheme command (its request is
    // forgotten) and hands it to the connection.
    explicit TreeConnection(bool with_database = true, bool with_server = true,
                            bool with_link = true);

    // Only the requests written since construction.
    std::vector<Bytes> tree_requests() const;
    std::shared_ptr<ZCRoot> root() const;
    std::shared_ptr<ZCScheme> scheme() const;
    // A root on the scheme's kind-0 class, as load_tree makes it.
    void give_empty_root();

    size_t scheme_messages = 0;
};

}  // namespace registry_test
